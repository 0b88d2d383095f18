# The billboard's editions and the screen each shows (sourced by the demo and the scripts that
# start the billboard for a person to look at). An edition's name is its TERMINAL_FLAVOUR setting,
# in capitals as the billboard compares it.

# One line per edition: name, the layout it shows, the screen it draws, the wheel it plays, the
# skin folder its artwork is in (the setting IMAGE_DIR_SUFFIX that chooses it), the jackpot levels
# its layout presents (gold; gold and silver; gold, silver and bronze; none without a layout).
EDITIONS_TABLE="QUORVEL|QUORVEL layout|1280x720|single zero|/OEM_SKIN1/|1
VULDEK|VULDEK layout|1920x1080|single zero|/OEM_SKIN1/|2
DRENT2|DRENT2 layout|1280x720|double zero|/OEM_SKIN2/|3
TAVRUNE|DRENT2 layout, TAVRUNE artwork|1280x720|single zero|/OEM_SKIN1/|3
MIRVANO|DRENT2 layout, TAVRUNE artwork|1920x1080|single zero|/OEM_SKIN1/|3
TALV|no layout: black, F10 shows its labels|1920x1080|single zero|/SKIN1/|0
DRENT|no layout: black, F10 shows its labels|1920x1080|single zero|/OEM_SKIN2/|0
PELUX|no layout: black, F10 shows its labels|1920x1080|single zero|/OEM_SKIN2/|0
OXU|no layout: black, F10 shows its labels|1920x1080|single zero|/OEM_SKIN2/|0"

# What an edition without a layout shows, for a person choosing one.
EDITIONS_WITHOUT_LAYOUT_NOTE="TALV, DRENT, PELUX and OXU have no screen layout: the billboard runs (database, wheel,
camera links, metrics) and its screen stays black; F10 on the billboard's window shows and
hides its frame-rate labels."

# editions_print: the table for a person, one edition a line.
editions_print() {
  local name layout screen wheel skin levels
  while IFS='|' read -r name layout screen wheel skin levels; do
    printf '  %-8s %-39s %-9s %-11s %s\n' "$name" "$layout" "$screen" "$wheel" "$(edition_levels_words "$levels")"
  done <<<"$EDITIONS_TABLE"
  printf '%s\n' "$EDITIONS_WITHOUT_LAYOUT_NOTE"
}

# edition_levels_words N: the jackpot levels a layout of N levels presents, in words.
edition_levels_words() {
  case $1 in
    0) echo "no jackpot shown" ;;
    1) echo "jackpot: gold" ;;
    2) echo "jackpot: gold, silver" ;;
    *) echo "jackpot: gold, silver, bronze" ;;
  esac
}

# edition_known NAME: whether NAME is an edition, spelt exactly as in the table.
edition_known() {
  [ -n "$1" ] && [ -n "$(edition_field "$1" 1)" ]
}

# edition_double_zero NAME: whether the edition's wheel has a double zero.
edition_double_zero() {
  [ "$(edition_field "$1" 4)" = "double zero" ]
}

# edition_skin NAME: the skin folder of the edition's artwork ("/OEM_SKIN1/", ...).
edition_skin() {
  edition_field "$1" 5
}

# edition_jackpot_levels NAME: how many jackpot levels the edition's layout presents (0 to 3).
edition_jackpot_levels() {
  edition_field "$1" 6
}

# edition_field NAME N: the Nth field of the edition's line; nothing for an unknown edition.
edition_field() {
  local line
  while IFS= read -r line; do
    if [ "${line%%|*}" = "$1" ]; then
      cut -d '|' -f "$2" <<<"$line"
      return 0
    fi
  done <<<"$EDITIONS_TABLE"
}
