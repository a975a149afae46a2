#!/usr/bin/env bash
# One benchmark: programs/int_mod.src against programs/int_mod.lua.
source "$(dirname "$0")/lib.sh"
pair int_mod "${GOAL:-1.5x}"
