#!/usr/bin/env bash
# One benchmark: programs/int_nested.src against programs/int_nested.lua.
source "$(dirname "$0")/lib.sh"
pair int_nested "${GOAL:-2x}"
