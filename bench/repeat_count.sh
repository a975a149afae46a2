#!/usr/bin/env bash
# One benchmark: programs/repeat_count.src against programs/repeat_count.lua.
source "$(dirname "$0")/lib.sh"
pair repeat_count "${GOAL:-2x}"
