#!/usr/bin/env bash
# One benchmark: programs/decimal_balance.src against programs/decimal_balance.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_balance "${GOAL:-2x}"
