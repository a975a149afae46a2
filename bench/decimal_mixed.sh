#!/usr/bin/env bash
# One benchmark: programs/decimal_mixed.src against programs/decimal_mixed.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_mixed "${GOAL:-2x}"
