#!/usr/bin/env bash
# One benchmark: programs/gosub.src against programs/gosub.lua.
source "$(dirname "$0")/lib.sh"
pair gosub "${GOAL:-1.5x}"
