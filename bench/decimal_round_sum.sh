#!/usr/bin/env bash
# One benchmark: programs/decimal_round_sum.src against programs/decimal_round_sum.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_round_sum "${GOAL:-2x}"
