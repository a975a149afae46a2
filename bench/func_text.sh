#!/usr/bin/env bash
# One benchmark: programs/func_text.src against programs/func_text.lua.
source "$(dirname "$0")/lib.sh"
pair func_text "${GOAL:-2x}"
