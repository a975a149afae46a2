#!/usr/bin/env bash
# One benchmark: programs/text_search.src against programs/text_search.lua.
source "$(dirname "$0")/lib.sh"
pair text_search "${GOAL:-2x}"
