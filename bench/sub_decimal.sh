#!/usr/bin/env bash
# One benchmark: programs/sub_decimal.src against programs/sub_decimal.lua.
source "$(dirname "$0")/lib.sh"
pair sub_decimal "${GOAL:-2x}"
