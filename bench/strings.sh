#!/usr/bin/env bash
# One benchmark: programs/strings.src against programs/strings.lua.
source "$(dirname "$0")/lib.sh"
pair strings "${GOAL:-1.2x}"
