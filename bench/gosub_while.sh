#!/usr/bin/env bash
# One benchmark: programs/gosub_while.src against programs/gosub_while.lua.
source "$(dirname "$0")/lib.sh"
pair gosub_while "${GOAL:-2x}"
