#!/usr/bin/env bash
# One benchmark: programs/decimal_sum.src against programs/decimal_sum.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_sum "${GOAL:-3x}"
