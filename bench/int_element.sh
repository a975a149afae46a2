#!/usr/bin/env bash
# One benchmark: programs/int_element.src against programs/int_element.lua.
source "$(dirname "$0")/lib.sh"
pair int_element "${GOAL:-2x}"
