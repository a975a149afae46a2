#!/usr/bin/env bash
# One benchmark: programs/decimal_round_element.src against programs/decimal_round_element.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_round_element "${GOAL:-2x}"
