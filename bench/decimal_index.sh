#!/usr/bin/env bash
# One benchmark: programs/decimal_index.src against programs/decimal_index.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_index "${GOAL:-2x}"
