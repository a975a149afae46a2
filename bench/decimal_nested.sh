#!/usr/bin/env bash
# One benchmark: programs/decimal_nested.src against programs/decimal_nested.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_nested "${GOAL:-2x}"
