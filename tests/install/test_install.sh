#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree; then makes
# the .deb and .tar.gz, installs the .deb with dpkg into a throw-away root and
# runs the programs from there.
#   test_install.sh BUILD_DIR DOCS_FROM_BIN TRANSLATIONS_FROM_BIN
set -euo pipefail
build=$1 docs_from_bin=$2 qm_from_bin=$3
export PATH=$PATH:/usr/sbin:/sbin # dpkg looks for ldconfig
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { "$@" >"$work/out" 2>&1 || { fail "$*"; cat "$work/out" >&2; }; }

version=$("$build/bin/quelpa-cli" --version)
[[ $version =~ ^quelpa-cli\ [0-9]+\.[0-9]+ ]] || fail "quelpa-cli --version said '$version'"

# --- cmake --install ------------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/quelpa bin/quelpa-cli bin/quelpa-emu; do
  [[ -f $prefix/$f && -x $prefix/$f ]] || fail "$f is missing or not executable"
done
for f in share/applications/org.quelpa.Quelpa.desktop \
         share/metainfo/org.quelpa.Quelpa.metainfo.xml \
         share/mime/packages/org.quelpa.Quelpa.xml \
         share/icons/hicolor/scalable/apps/quelpa.svg \
         share/icons/hicolor/48x48/apps/quelpa.png \
         share/icons/hicolor/256x256/apps/quelpa.png \
         share/man/man1/quelpa-cli.1 share/man/man1/quelpa-emu.1 \
         share/bash-completion/completions/quelpa-cli \
         share/zsh/vendor-completions/_quelpa-cli \
         share/doc/quelpa/LICENSE share/doc/quelpa/copyright share/doc/quelpa/README.md; do
  [[ -f $prefix/$f ]] || fail "$f is missing"
done
# The About dialog links the documentation, and a Chinese or Japanese locale
# loads its translation, both found from the program's own folder.
[[ -f $prefix/bin/$docs_from_bin/README.md ]] || fail "About's link target is not installed"
for qm in quelpa_chs.qm quelpa_ja.qm; do
  [[ -f $prefix/bin/$qm_from_bin/$qm ]] || fail "the translation $qm is not where quelpa looks"
done
[[ ! -e $prefix/bin/quelpa_chs.qm ]] || fail "a translation next to the program would force Chinese"
grep -q "MIT License" "$prefix/share/doc/quelpa/LICENSE" || fail "LICENSE is not the MIT licence"
if command -v file >/dev/null; then
  [[ $(file -b "$prefix/share/icons/hicolor/48x48/apps/quelpa.png") == *"48 x 48"* ]] ||
    fail "the 48x48 icon is not 48x48"
fi

check desktop-file-validate "$prefix/share/applications/org.quelpa.Quelpa.desktop"
check appstreamcli validate --no-net "$prefix/share/metainfo/org.quelpa.Quelpa.metainfo.xml"
# The desktop entry opens the MIME types of .pce and .sgx; the one of .sgx is
# ours, and shared-mime-info must read it.
grep -qx "MimeType=application/x-pc-engine-rom;application/x-supergrafx-rom;" \
  "$prefix/share/applications/org.quelpa.Quelpa.desktop" || fail "the desktop entry lacks MimeType"
if command -v update-mime-database >/dev/null; then
  mkdir -p "$work/mime/packages"
  cp "$prefix/share/mime/packages/org.quelpa.Quelpa.xml" "$work/mime/packages/"
  check update-mime-database "$work/mime"
  grep -q "application/x-supergrafx-rom:\*\.sgx" "$work/mime/globs2" ||
    fail "shared-mime-info does not take *.sgx as application/x-supergrafx-rom"
fi

for page in quelpa-cli quelpa-emu; do
  MANWIDTH=100 man -l "$prefix/share/man/man1/$page.1" >"$work/$page.txt" 2>"$work/man.err" ||
    fail "man -l $page.1"
  grep -q "^NAME" "$work/$page.txt" && grep -q -- "--help" "$work/$page.txt" ||
    fail "$page.1 does not render its options"
done
grep -q "^COMMANDS" "$work/quelpa-cli.txt" && grep -q "quelpa-cli identify" "$work/quelpa-cli.txt" ||
  fail "quelpa-cli.1 lacks the commands' own help"
grep -q -- "--label" "$work/quelpa-emu.txt" || fail "quelpa-emu.1 lacks its options"

# Bash completion: loads, and completes commands and options from --help.
complete_line() {
  PATH=$prefix/bin:$PATH bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _quelpa_cli; printf "%s\n" "${COMPREPLY[@]}"' _ \
    "$prefix/share/bash-completion/completions/quelpa-cli" "$@"
}
[[ $(complete_line quelpa-cli id) == identify ]] || fail "bash does not complete 'id' to identify"
[[ $(complete_line quelpa-cli identify --j) == --json ]] || fail "bash does not complete identify's --json"
[[ $(complete_line quelpa-cli convert a.pce --to t) == tgx ]] || fail "bash does not complete --to"
# Output is captured before it is searched: under pipefail a writer piped
# into grep -q, which stops at its first match, can die of SIGPIPE and fail
# the check.
out=$(complete_line quelpa-cli "")
grep -qx update <<<"$out" || fail "bash does not list the commands"
# Zsh completion, with the completion system's builtins stood in for by
# functions that print what they are given.
if command -v zsh >/dev/null; then
  zsh_complete() {
    PATH=$prefix/bin:$PATH zsh -c '
      compadd() { print -l -- "$@" }
      _describe() { print -l -- ${(P)4} }
      _files() { print _files }
      _directories() { print _directories }
      words=("${@:2}"); CURRENT=${#words}; PREFIX=${words[-1]}
      source "$1"' _ "$prefix/share/zsh/vendor-completions/_quelpa-cli" "$@"
  }
  out=$(zsh_complete quelpa-cli "")
  grep -q "^identify:name the card" <<<"$out" || fail "zsh does not list the commands"
  out=$(zsh_complete quelpa-cli identify --j)
  grep -qx -- --json <<<"$out" || fail "zsh does not complete identify's --json"
  out=$(zsh_complete quelpa-cli --device "")
  grep -qx _directories <<<"$out" || fail "zsh does not complete --device"
fi

# --version of every installed program and after every command.
for p in quelpa quelpa-cli quelpa-emu; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$p" --version) || fail "$p --version failed"
  [[ $out == "$p ${version#quelpa-cli }" ]] || fail "$p --version said '$out', not the build's version"
done
"$prefix/bin/quelpa-cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' >"$work/commands"
[[ -s $work/commands ]] || fail "no commands listed"
while read -r command; do
  out=$("$prefix/bin/quelpa-cli" "$command" --version) || fail "quelpa-cli $command --version failed"
  [[ $out == "$version" ]] || fail "quelpa-cli $command --version said '$out'"
done <"$work/commands"

# --- Packages -------------------------------------------------------------------
(cd "$build" && cpack -G "DEB;TGZ" -B "$work/packages" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack"; exit 1; }
deb=$(ls "$work"/packages/quelpa_*.deb)
tgz=$(ls "$work"/packages/quelpa-*.tar.gz)
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libqt5widgets5* || $depends == *libqt6widgets6* ]] ||
  fail "the .deb's computed dependencies lack Qt: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $recommends == *fonts-wqy-microhei* ]] || fail "the .deb recommends no Chinese font"
[[ $recommends == *fonts-ipafont-gothic* ]] || fail "the .deb recommends no Japanese font"
listing=$(tar -tzf "$tgz")
grep -q "/bin/quelpa-cli$" <<<"$listing" || fail "the .tar.gz lacks bin/quelpa-cli"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The throw-away root has no libraries of its own: the programs run with
# this machine's, which the dependencies name.
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
[[ $("$root/usr/bin/quelpa-cli" --version) == "$version" ]] || fail "the packaged quelpa-cli --version"
[[ -f $root/usr/share/doc/quelpa/README.md ]] || fail "the package lacks the documentation"
head -c 262144 /dev/zero | tr '\0' '\377' >"$work/blank.pce"
"$root/usr/bin/quelpa-cli" identify --json "$work/blank.pce" >"$work/identify.json" ||
  fail "the packaged quelpa-cli identify"
grep -q '"size": 262144' "$work/identify.json" || fail "identify said $(cat "$work/identify.json")"

((failures == 0)) || { echo "$failures failure(s)" >&2; exit 1; }
echo "install tree and packages: OK"
