#!/usr/bin/env bash
# One benchmark: programs/decimal_round.src against programs/decimal_round.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_round "${GOAL:-1.5x}"
