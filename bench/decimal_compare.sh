#!/usr/bin/env bash
# One benchmark: programs/decimal_compare.src against programs/decimal_compare.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_compare "${GOAL:-2x}"
