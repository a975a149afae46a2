#!/usr/bin/env bash
# One benchmark: programs/element_index.src against programs/element_index.lua.
source "$(dirname "$0")/lib.sh"
pair element_index "${GOAL:-2x}"
