#!/usr/bin/env bash
# One benchmark: programs/decimal_ar2.src against programs/decimal_ar2.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_ar2 "${GOAL:-2x}"
