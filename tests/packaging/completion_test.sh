#!/bin/sh
# Shell completion of lockmere-cli as installed: the switches, then file
# names, and the path after "/passfile:". bash is checked by calling its
# completion function; zsh and fish, when present, by their own parsers and
# fish by its completer.
# Usage: completion_test.sh BUILD_DIR
set -u
build_dir=${1:?usage: completion_test.sh BUILD_DIR}
. "$(dirname "$0")/common.sh"

prefix="$workdir/prefix"
install_into "$build_dir" "$prefix"
share="$prefix/share"

files="$workdir/files"
mkdir -p "$files/sub dir" && : >"$files/report.odt" && : >"$files/secret.pw"
cd "$files" || exit 1

# complete_bash WORD: the bash completions of "lockmere-cli WORD", one a line.
complete_bash() {
  bash -c '
    . "$1"
    COMP_LINE="lockmere-cli $2"
    COMP_POINT=${#COMP_LINE}
    _lockmere_cli
    printf "%s\n" "${COMPREPLY[@]}" | sort' bash "$share/bash-completion/completions/lockmere-cli" "$1"
}

expect() {
  shell=$1 word=$2 want=$3 got=$4
  [ "$got" = "$want" ] ||
    fail "$shell completes \"lockmere-cli $word\" to [$(echo "$got" | tr '\n' ' ')], not [$(echo "$want" | tr '\n' ' ')]"
}

nl='
'
while IFS='|' read -r word want; do
  expect bash "$word" "$(echo "$want" | tr ' ' '\n' | sed 's/_/ /g')" "$(complete_bash "$word")"
done <<EOF_CASES
/3|/3xdes
/pa|/pass: /passfile:
/MASTERPASSF|/masterpassfile:
rep|report.odt
/pass:sec|
/passfile:sec|secret.pw
/masterpassfile:s|secret.pw sub_dir/
EOF_CASES
# An empty word offers the switches and the files.
all=$(complete_bash "")
for w in /des /idea /3xdes /open /print /encrypt /decrypt /usekeyfile /pass: /passfile: report.odt; do
  case "$nl$all$nl" in *"$nl$w$nl"*) ;; *) fail "bash does not offer $w for an empty word" ;; esac
done
# "-" (standard input) is offered after "/passfile:".
case "$nl$(complete_bash /passfile:)$nl" in *"$nl-$nl"*) ;; *) fail "bash does not offer - after /passfile:" ;; esac

if command -v zsh >/dev/null 2>&1; then
  zsh -n "$share/zsh/site-functions/_lockmere-cli" || fail "zsh refuses _lockmere-cli"
else
  echo "note: zsh not found, its completion is not checked" >&2
fi
if command -v fish >/dev/null 2>&1; then
  # fish keeps its own files under the home directory: a temporary one.
  export HOME="$workdir/home" XDG_CONFIG_HOME="$workdir/home/.config" XDG_DATA_HOME="$workdir/home/.local/share"
  mkdir -p "$HOME"
  fish_file="$share/fish/vendor_completions.d/lockmere-cli.fish"
  fish -n "$fish_file" || fail "fish refuses lockmere-cli.fish"
  got=$(fish -c "source '$fish_file'; complete -C 'lockmere-cli /passfile:sec'" | cut -f1)
  expect fish /passfile:sec /passfile:secret.pw "$got"
  got=$(fish -c "source '$fish_file'; complete -C 'lockmere-cli /3'" | cut -f1)
  expect fish /3 /3xdes "$got"
else
  echo "note: fish not found, its completion is not checked" >&2
fi

finish
