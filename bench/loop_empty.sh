#!/usr/bin/env bash
# One benchmark: programs/loop_empty.src against programs/loop_empty.lua.
source "$(dirname "$0")/lib.sh"
pair loop_empty "${GOAL:-1.5x}"
