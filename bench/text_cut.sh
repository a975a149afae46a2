#!/usr/bin/env bash
# One benchmark: programs/text_cut.src against programs/text_cut.lua.
source "$(dirname "$0")/lib.sh"
pair text_cut "${GOAL:-2x}"
