# bash completion for lockmere-cli and lockmere: the switches, then file names.
# "/passfile:" and "/masterpassfile:" complete the path after the colon.

_lockmere_cli() {
  local cur
  # bash splits words at ":"; take the whole word, "/passfile:PATH" included.
  if declare -F _get_comp_words_by_ref >/dev/null; then
    _get_comp_words_by_ref -n : cur
  else
    cur=${COMP_LINE:0:COMP_POINT}
    cur=${cur##*[[:space:]]}
  fi
  COMPREPLY=()

  local lower=${cur,,}
  local reply=() name
  case $lower in
  /passfile:* | /masterpassfile:*)
    local head=${cur%%:*}: path=${cur#*:}
    [[ -z $path ]] && reply+=("${head}-")
    while IFS= read -r name; do
      [[ -d $name ]] && name+=/
      reply+=("$head$name")
    done < <(compgen -f -- "$path")
    compopt -o nospace 2>/dev/null
    ;;
  /pass:* | /masterpass:*)
    return 0 # a password: nothing to offer
    ;;
  *)
    if [[ -z $cur || $cur == /* ]]; then
      local word
      for word in /des /idea /3xdes /open /print /encrypt /decrypt /usekeyfile \
        /pass: /masterpass: /passfile: /masterpassfile:; do
        [[ $word == "$lower"* ]] && reply+=("$word")
      done
      if [[ -z $cur ]]; then
        reply+=(--help --version)
      fi
    fi
    while IFS= read -r name; do
      reply+=("$name")
    done < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
    # A switch that takes a text goes on without a space.
    if [[ ${#reply[@]} -eq 1 && ${reply[0]} == *: ]]; then
      compopt -o nospace 2>/dev/null
    fi
    ;;
  esac

  # The part before the last ":" is not part of what bash replaces.
  if [[ $cur == *:* && $COMP_WORDBREAKS == *:* ]]; then
    local colon=${cur%"${cur##*:}"} i
    for i in "${!reply[@]}"; do
      reply[i]=${reply[i]#"$colon"}
    done
  fi
  COMPREPLY=("${reply[@]}")
}

complete -F _lockmere_cli lockmere-cli lockmere
