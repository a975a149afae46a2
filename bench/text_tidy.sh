#!/usr/bin/env bash
# One benchmark: programs/text_tidy.src against programs/text_tidy.lua.
source "$(dirname "$0")/lib.sh"
pair text_tidy "${GOAL:-2x}"
