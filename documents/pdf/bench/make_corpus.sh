#!/usr/bin/env bash
# make_corpus.sh OUT_DIR [--small]
#
# Writes a corpus of PDF files for pdf_pagecount_bench, one folder per class:
#   plain/      qpdf-written files, some with object streams, some linearized
#   encrypted/  empty user password at every strength qpdf writes (40-bit RC4
#               R2, 128-bit RC4 R3, 128-bit AES R4, 256-bit AES R5 and R6),
#               with and without object streams, and a few that need a password
#   junk/       bytes before "%PDF": offsets counted from the header, offsets
#               counted from the start of the file, blanks before the header
#   damaged/    wrong "startxref", offsets shifted by inserted bytes, line ends
#               converted, cut-off tails, cross-reference tables wiped
# --small writes fewer and smaller files (for the smoke test).
#
# Needs qpdf and fix-qdf (both in the qpdf package). Figures per class and
# over all files, from a Release build (best of 3 passes by default):
#   for c in plain encrypted junk damaged; do
#     pdf_pagecount_bench OUT_DIR/$c/*.pdf > /dev/null; done
#   pdf_pagecount_bench OUT_DIR/*/*.pdf > /dev/null
set -euo pipefail
export LC_ALL=C

out=${1:?usage: make_corpus.sh OUT_DIR [--small]}
small=0
[[ ${2:-} == --small ]] && small=1

if ((small)); then
  page_counts=(1 4 40)
else
  page_counts=(1 2 3 5 8 12 20 30 50 120 400)
fi

mkdir -p "$out"/{plain,encrypted,junk,damaged}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# qpdf exits 3 when it wrote the file with warnings (damaged input).
q() {
  local rc=0
  qpdf "$@" || rc=$?
  ((rc == 0 || rc == 3)) || { echo "qpdf $* failed ($rc)" >&2; exit 1; }
}

# A document of $1 pages, written by hand with a correct table: a page tree of
# up to 20 kids per node, a font, and a content stream of a few lines per page.
write_source() {
  local pages=$1 file=$2
  local body="" pos=0
  local -a offsets
  local chunk
  add() {  # number, object text
    chunk="$1 0 obj
$2
endobj
"
    offsets[$1]=$pos
    body+=$chunk
    pos=$((pos + ${#chunk}))
  }
  local header="%PDF-1.7
%"$'\xe2\xe3\xcf\xd3'"
"
  pos=${#header}
  # Objects: 1 catalogue, 2 root node, 3 font, then per page a page and its
  # content; intermediate nodes follow the pages.
  local first_page=4
  local next=$((first_page + 2 * pages))
  local -a leaves=()
  local i
  for ((i = 0; i < pages; i++)); do leaves+=($((first_page + 2 * i))); done
  # Group the leaves under intermediate nodes while there are too many for one.
  local -a level=("${leaves[@]}")
  local -A parent
  local -a node_text_nums=() node_texts=()
  while ((${#level[@]} > 20)); do
    local -a up=()
    for ((i = 0; i < ${#level[@]}; i += 20)); do
      local node=$next
      next=$((next + 1))
      local kids="" k
      for ((k = i; k < i + 20 && k < ${#level[@]}; k++)); do
        kids+="${level[k]} 0 R "
        parent[${level[k]}]=$node
      done
      up+=("$node")
      node_text_nums+=("$node")
      node_texts+=("$kids")
    done
    level=("${up[@]}")
  done
  local root_kids=""
  for i in "${level[@]}"; do
    root_kids+="$i 0 R "
    parent[$i]=2
  done
  add 1 "<< /Type /Catalog /Pages 2 0 R >>"
  add 2 "<< /Type /Pages /Kids [ $root_kids] /Count $pages >>"
  add 3 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
  for ((i = 0; i < pages; i++)); do
    local page=$((first_page + 2 * i))
    local text="BT /F1 14 Tf 72 740 Td (Page $((i + 1)) of $pages) Tj ET
BT /F1 10 Tf 72 700 Td 12 TL (A line of text that stands for the body of a printed page.) Tj
(Another line, so that every page has a content stream of some size.) ' (And one more.) ' ET
0.5 w 72 690 m 540 690 l S"
    add "$page" "<< /Type /Page /Parent ${parent[$page]} 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents $((page + 1)) 0 R >>"
    add $((page + 1)) "<< /Length ${#text} >>
stream
$text
endstream"
  done
  # Intermediate nodes: count the pages below each one.
  local -A below
  for i in "${leaves[@]}"; do below[$i]=1; done
  for ((i = 0; i < ${#node_text_nums[@]}; i++)); do
    local node=${node_text_nums[i]} sum=0 kid
    for kid in ${node_texts[i]}; do
      [[ $kid == 0 || $kid == R ]] && continue
      sum=$((sum + below[$kid]))
    done
    below[$node]=$sum
    add "$node" "<< /Type /Pages /Parent ${parent[$node]} 0 R /Kids [ ${node_texts[i]}] /Count $sum >>"
  done
  local xref=$pos table
  table="xref
0 $next
0000000000 65535 f"$'\r\n'
  local line
  for ((i = 1; i < next; i++)); do
    printf -v line '%010d 00000 n\r\n' "${offsets[i]}"
    table+=$line
  done
  printf '%s%s%strailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' \
    "$header" "$body" "$table" "$next" "$xref" > "$file"
}

# The position of the last occurrence of a text in a file.
last_at() { grep -abo "$1" "$2" | tail -n 1 | cut -d: -f1; }

for n in "${page_counts[@]}"; do
  src=$work/src-$n.pdf
  write_source "$n" "$src"

  # plain
  q "$src" "$out/plain/p$n.pdf"
  q --object-streams=generate "$src" "$out/plain/p$n-objstm.pdf"
  ((small)) || q --linearize "$src" "$out/plain/p$n-linear.pdf"

  # encrypted, empty user password
  q --allow-weak-crypto --encrypt "" owner 40 -- "$src" "$out/encrypted/r2-40-$n.pdf"
  q --allow-weak-crypto --encrypt "" owner 128 --use-aes=n -- "$src" "$out/encrypted/r3-rc4-$n.pdf"
  q --encrypt "" owner 128 --use-aes=y -- "$src" "$out/encrypted/r4-aes-$n.pdf"
  q --allow-weak-crypto --encrypt "" owner 256 --force-R5 -- "$src" "$out/encrypted/r5-aes256-$n.pdf"
  q --encrypt "" owner 256 -- "$src" "$out/encrypted/r6-aes256-$n.pdf"
  q --allow-weak-crypto --object-streams=generate --encrypt "" owner 128 --use-aes=n -- "$src" \
    "$out/encrypted/r3-rc4-objstm-$n.pdf"
  q --object-streams=generate --encrypt "" owner 128 --use-aes=y -- "$src" "$out/encrypted/r4-aes-objstm-$n.pdf"
  q --object-streams=generate --encrypt "" owner 256 -- "$src" "$out/encrypted/r6-aes256-objstm-$n.pdf"
  if ((!small)); then
    q --linearize --encrypt "" owner 256 -- "$src" "$out/encrypted/r6-aes256-linear-$n.pdf"
  fi
  # a user password: no count without it
  if ((n == page_counts[1])); then
    q --encrypt user owner 256 -- "$src" "$out/encrypted/r6-locked-$n.pdf"
    q --allow-weak-crypto --encrypt user owner 128 --use-aes=n -- "$src" "$out/encrypted/r3-locked-$n.pdf"
  fi

  # junk before the header
  qdf=$work/qdf-$n.pdf
  q --qdf --object-streams=disable "$src" "$qdf"
  { printf 'garbage 13 b\n'; cat "$out/plain/p$n.pdf"; } > "$out/junk/header-offsets-$n.pdf"
  { printf 'garbage 13 b\n'; cat "$out/plain/p$n-objstm.pdf"; } > "$out/junk/header-offsets-objstm-$n.pdf"
  { printf 'garbage 13 b\n'; cat "$qdf"; } | fix-qdf > "$out/junk/file-offsets-$n.pdf"
  { printf '\n\n  \n'; cat "$qdf"; } | fix-qdf > "$out/junk/blanks-file-offsets-$n.pdf"

  # damaged cross-reference
  good=$out/plain/p$n.pdf
  sx=$(last_at startxref "$good")
  { head -c "$((sx + 10))" "$good"; printf '%d\n%%%%EOF\n' 7; } > "$out/damaged/startxref-$n.pdf"
  { head -n 2 "$good"; printf '%% inserted by a mail gateway\n'; tail -n +3 "$good"; } > "$out/damaged/shifted-$n.pdf"
  sed 's/$/\r/' "$qdf" > "$out/damaged/crlf-$n.pdf"
  xr=$(last_at '^xref' "$good")
  tp=$(last_at '^trailer' "$good")
  head -c "$((xr - 1))" "$good" > "$out/damaged/cut-$n.pdf"
  { head -c "$xr" "$good"; tail -c "+$((xr + 1))" "$good" | head -c "$((tp - xr))" | tr '0-9' ' '; tail -c "+$((tp + 1))" "$good"; } \
    > "$out/damaged/wiped-table-$n.pdf"
  shift_lines() { head -n 2 "$1"; printf '%% inserted\n'; tail -n +3 "$1"; }
  shift_lines "$out/encrypted/r6-aes256-$n.pdf" > "$out/damaged/shifted-aes256-$n.pdf"
  if ((!small)); then
    shift_lines "$out/plain/p$n-objstm.pdf" > "$out/damaged/shifted-objstm-$n.pdf"
    shift_lines "$out/encrypted/r4-aes-$n.pdf" > "$out/damaged/shifted-aes128-$n.pdf"
    shift_lines "$out/encrypted/r6-aes256-linear-$n.pdf" > "$out/damaged/shifted-aes256-linear-$n.pdf"
    sx=$(last_at startxref "$out/encrypted/r3-rc4-$n.pdf")
    { head -c "$((sx + 10))" "$out/encrypted/r3-rc4-$n.pdf"; printf '7\n%%%%EOF\n'; } > "$out/damaged/startxref-rc4-$n.pdf"
  fi
done
