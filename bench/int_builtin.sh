#!/usr/bin/env bash
# One benchmark: programs/int_builtin.src against programs/int_builtin.lua.
source "$(dirname "$0")/lib.sh"
pair int_builtin "${GOAL:-2x}"
