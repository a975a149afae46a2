#!/usr/bin/env bash
# One benchmark: programs/decimal_element.src against programs/decimal_element.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_element "${GOAL:-2x}"
