# The billboard's editions and the screen each shows (sourced by the demo and the scripts that
# start the billboard for a person to look at). An edition's name is its TERMINAL_FLAVOUR setting,
# in capitals as the billboard compares it.

# One line per edition: name, the layout it shows, the screen it draws, the wheel it plays, the
# skin folder its artwork is in (the setting IMAGE_DIR_SUFFIX that chooses it).
EDITIONS_TABLE="QUORVEL|QUORVEL layout|1280x720|single zero|/OEM_SKIN1/
VULDEK|VULDEK layout|1920x1080|single zero|/OEM_SKIN1/
DRENT2|DRENT2 layout|1280x720|double zero|/OEM_SKIN2/
TAVRUNE|DRENT2 layout, TAVRUNE artwork|1280x720|single zero|/OEM_SKIN1/
MIRVANO|DRENT2 layout, TAVRUNE artwork|1920x1080|single zero|/OEM_SKIN1/
TALV|no layout: the frame-rate labels only|1920x1080|single zero|/SKIN1/
DRENT|no layout: the frame-rate labels only|1920x1080|single zero|/OEM_SKIN2/
PELUX|no layout: the frame-rate labels only|1920x1080|single zero|/OEM_SKIN2/
OXU|no layout: the frame-rate labels only|1920x1080|single zero|/OEM_SKIN2/"

# editions_print: the table for a person, one edition a line.
editions_print() {
  local name layout screen wheel skin
  while IFS='|' read -r name layout screen wheel skin; do
    printf '  %-8s %-38s %-9s %s\n' "$name" "$layout" "$screen" "$wheel"
  done <<<"$EDITIONS_TABLE"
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
