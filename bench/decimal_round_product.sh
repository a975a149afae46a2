#!/usr/bin/env bash
# One benchmark: programs/decimal_round_product.src against programs/decimal_round_product.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_round_product "${GOAL:-2x}"
