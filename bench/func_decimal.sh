#!/usr/bin/env bash
# One benchmark: programs/func_decimal.src against programs/func_decimal.lua.
source "$(dirname "$0")/lib.sh"
pair func_decimal "${GOAL:-2x}"
