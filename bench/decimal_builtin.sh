#!/usr/bin/env bash
# One benchmark: programs/decimal_builtin.src against programs/decimal_builtin.lua.
source "$(dirname "$0")/lib.sh"
pair decimal_builtin "${GOAL:-2x}"
