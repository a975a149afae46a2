#!/usr/bin/env bash
# One benchmark: programs/str_val.src against programs/str_val.lua.
source "$(dirname "$0")/lib.sh"
pair str_val "${GOAL:-2x}"
