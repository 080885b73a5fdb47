#!/usr/bin/env bash
# rtspurl --csv on a workbook against the same rows as CSV, and against LibreOffice's own headless
# conversion of the workbook to CSV (what a user did before): 100,000 rows made by openpyxl (its
# cells inline strings), and the .xlsx LibreOffice saves of it (shared strings); wall time and
# peak memory, each program's least of the rounds, and the ratios. (An .ods of as many rows is
# past the 64 MiB a part may hold: LibreOffice writes some 700 bytes a row.)
#   bench/workbook_batch.sh [ROUNDS] [ROWS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
rows=${2:-100000}

cmake --preset release >/dev/null
cmake --build --preset release --target rtspurl >/dev/null
rtspurl=$PWD/build/release/rtspurl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SENHA=s3nha

. bench/measure.sh

/usr/bin/python3 - "$work" "$rows" <<'PY'
import csv, sys, openpyxl
work, rows = sys.argv[1], int(sys.argv[2])
book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet("Aparelhos")
header = ["fabricante", "ip", "porta", "usuario", "canal", "local", "nome"]
sheet.append(header)
with open(f"{work}/lista.csv", "w", newline="", encoding="utf-8") as f:
    out = csv.writer(f)
    out.writerow(header)
    for i in range(rows):
        row = ["hikvision" if i % 2 else "intelbras", f"10.{i >> 16 & 255}.{i >> 8 & 255}.{i & 255}",
               554, "admin", i % 16 + 1, f"Obra {i // 100}", f"Câmera {i}"]
        sheet.append(row)
        out.writerow(row)
book.save(f"{work}/lista.xlsx")
PY
profile="file://$work/profile"
soffice() { command soffice "-env:UserInstallation=$profile" --headless --norestore "$@"; }
mkdir -p "$work/calc" "$work/lo"
soffice --convert-to "xlsx:Calc MS Excel 2007 XML" --outdir "$work/lo" "$work/lista.xlsx" >/dev/null 2>&1
cp "$work/lo/lista.xlsx" "$work/lista.lo.xlsx"

best() { sort -n | head -n 1; }
declare -A seconds memory
for what in csv xlsx lo.xlsx calc; do
  for _ in $(seq "$rounds"); do
    case $what in
      calc) measure /dev/null soffice --convert-to csv --outdir "$work/calc" "$work/lista.xlsx" ;;
      *) measure /dev/null "$rtspurl" --csv "$work/lista.$what" --senha-env SENHA ;;
    esac
  done >"$work/$what.times" 2>/dev/null
  read -r seconds[$what] memory[$what] < <(best <"$work/$what.times")
  printf '%-8s %8.3f s %8d KiB peak\n' "$what" "${seconds[$what]}" "${memory[$what]}"
done
awk -v x="${seconds[xlsx]}" -v c="${seconds[csv]}" -v o="${seconds[lo.xlsx]}" \
  -v l="${seconds[calc]}" 'BEGIN {
    printf "xlsx / csv: %.1fx   LibreOffice\x27s xlsx / csv: %.1fx   LibreOffice to CSV / xlsx: %.1fx\n",
           x / c, o / c, l / x }'
