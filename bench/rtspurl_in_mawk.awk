# What a user would write instead of rtspurl --csv with mawk: the same rows as
# rtspurl_in_python.py, one printf per layout. The layout of each short name comes in LAYOUTS
# ("giga-security=A intelbras=B ..."), from rtspurl --listar:
#   mawk -v LAYOUTS="..." -f bench/rtspurl_in_mawk.awk file.csv
BEGIN {
  FS = ","; RS = "\r?\n"
  n = split(LAYOUTS, pairs, " ")
  for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); layout[kv[1]] = kv[2] }
}
NR > 1 {
  p = ($7 == "" || $7 == "primario"); l = layout[$1]
  if (l == "A") printf "rtsp://%s:%s/user=%s&password=%s&channel=%s&stream=%s.sdp\n", $2, $3, $4, $5, $6, (p ? "0" : "1")
  else if (l == "B") printf "rtsp://%s:%s@%s:%s/cam/realmonitor?channel=%s&subtype=%s\n", $4, $5, $2, $3, $6, (p ? "0" : "1")
  else if (l == "C") printf "rtsp://%s:%s@%s:%s/h264/ch%s/%s/av_stream\n", $4, $5, $2, $3, $6, (p ? "main" : "sub")
  else if (l == "D") printf "rtsp://%s:%s@%s:%s/?chID=%s&streamType=%s\n", $4, $5, $2, $3, $6, (p ? "main" : "sub")
  else if (l == "E") printf "rtsp://%s:%s/profile%s\n", $2, $3, (p ? "1" : "2")
}
