# bash completion for tindre: its options, the values they take, and files for FILE.

# Every option, a value-taking one as NAME=KIND. A KIND listed in _tindre_values completes to
# those words, FILE to file names, any other to nothing. A new option is one entry here (and its
# KIND's words, if new).
_tindre_options=(
  -h --help -V --version -q --quiet
  --backup --grow --set --rgb --load --show --pick --json --no-preview --dry-run
  --colours=DEPTH --colors=DEPTH --format=FORMAT --patch=FILE --sprite=FILE --scale=SCALE
  --entries=NUMBER --find=COLOUR --near=STEPS --diff
  --
)
declare -gA _tindre_values=(
  [DEPTH]="24bit 256 16 none"
  [FORMAT]="text json gpl pal png"
  [SCALE]="1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"
)

# The KIND of the value of the option a word names ("--colours", or a unique prefix as "--col");
# nothing when it takes no value or is no option.
_tindre_value_kind() {
  local entry kind="" found=0
  for entry in "${_tindre_options[@]}"; do
    [[ $entry == *=* ]] || continue
    if [[ ${entry%%=*} == "$1" ]]; then
      printf '%s' "${entry#*=}"
      return
    fi
  done
  for entry in "${_tindre_options[@]}"; do
    [[ $entry == *=* && ${entry%%=*} == "$1"* ]] || continue
    # The spellings of one option share a KIND, so only a second KIND makes it ambiguous.
    [[ $found == 1 && $kind != "${entry#*=}" ]] && return
    kind=${entry#*=} found=1
  done
  printf '%s' "$kind"
}

_tindre_complete_value() {  # KIND WORD
  if [[ $1 == FILE ]]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$2")
  elif [[ $1 == PALETTE ]]; then
    # Folders on the way, and the files whose names end as a palette's, in any case.
    compopt -o filenames 2>/dev/null
    local name
    while IFS= read -r name; do
      [[ -d $name || ${name,,} == *.gpl || ${name,,} == *.pal || ${name,,} == *.json ]] &&
        COMPREPLY+=("$name")
    done < <(compgen -f -- "$2")
  elif [[ -n ${_tindre_values[$1]} ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${_tindre_values[$1]}" -- "$2")
  fi
}

# What the operand at the cursor is: FILE, PALETTE, CREATURE or VALUE (--diff's second is a
# FILE). Options and their values are passed over (bash splits "--colours=256" into three words);
# "-" alone is an operand.
_tindre_operand_kind() {
  local k word operands=0 load=0 diff=0 ended=0
  for ((k = 1; k < COMP_CWORD; k++)); do
    word=${COMP_WORDS[k]}
    if ((!ended)) && [[ $word == -- ]]; then
      ended=1
    elif ((!ended)) && [[ $word == -?* ]]; then
      [[ $word == --l* && --load == "$word"* ]] && load=1
      [[ $word == --di* && --diff == "$word"* ]] && diff=1
      if [[ $word == --* && -n $(_tindre_value_kind "$word") ]]; then
        # Its value: after "=" or as the next word.
        if [[ ${COMP_WORDS[k + 1]} == = ]]; then ((k += 2)); else ((k += 1)); fi
      fi
    else
      ((operands++))
    fi
  done
  case $operands in
    0) printf FILE ;;
    1) if ((load)); then printf PALETTE; elif ((diff)); then printf FILE; else printf CREATURE; fi ;;
    2) if ((load || diff)); then printf CREATURE; else printf VALUE; fi ;;
    *) printf VALUE ;;
  esac
}

_tindre() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local before=${COMP_WORDS[COMP_CWORD - 2]} kind word k
  COMPREPLY=()
  # bash splits "--colours=2" into "--colours", "=" and "2", and completes only what follows "=".
  if [[ $cur == = && $prev == --* ]]; then
    kind=$(_tindre_value_kind "$prev")
    [[ -z $kind ]] || _tindre_complete_value "$kind" ""
    return 0
  fi
  if [[ $prev == = && $before == --* ]]; then
    kind=$(_tindre_value_kind "$before")
    [[ -z $kind ]] || _tindre_complete_value "$kind" "$cur"
    return 0
  fi
  # The same word, where "=" does not split words.
  if [[ $cur == --*=* ]]; then
    kind=$(_tindre_value_kind "${cur%%=*}")
    [[ -z $kind ]] || _tindre_complete_value "$kind" "${cur#*=}"
    COMPREPLY=("${COMPREPLY[@]/#/${cur%%=*}=}")
    return 0
  fi
  # After "--" every word is an operand.
  local ended=0
  for ((k = 1; k < COMP_CWORD; k++)); do
    [[ ${COMP_WORDS[k]} == -- ]] && ended=1
  done
  if ((!ended)) && [[ $prev == --?* && $prev != *=* ]]; then
    kind=$(_tindre_value_kind "$prev")
    if [[ -n $kind ]]; then
      _tindre_complete_value "$kind" "$cur"
      return
    fi
  fi
  if ((!ended)) && [[ $cur == -* ]]; then
    local names=()
    for word in "${_tindre_options[@]}"; do names+=("${word%%=*}"); done
    mapfile -t COMPREPLY < <(compgen -W "${names[*]}" -- "$cur")
    return
  fi
  case $(_tindre_operand_kind) in
    PALETTE) _tindre_complete_value PALETTE "$cur" ;;
    CREATURE) ;;  # a number: nothing to offer
    *) _tindre_complete_value FILE "$cur" ;;
  esac
  return 0
}

complete -F _tindre tindre
