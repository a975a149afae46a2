#!/usr/bin/env bash
# One benchmark: programs/text_array_search.src against programs/text_array_search.lua.
source "$(dirname "$0")/lib.sh"
pair text_array_search "${GOAL:-2x}"
