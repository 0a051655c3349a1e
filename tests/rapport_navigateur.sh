#!/usr/bin/env bash
# End-to-end: the season report of the bundled station, in French and in English, rendered in
# headless Chromium in frames of 1280, 400, 360 and 320 px: every chart laid out with a visible
# curve; from 360 px up, chart and page text at least 11 px on screen and no horizontal
# scrolling of the page; and no word of the other language in the visible text. The index page
# of a batch (two stations and one whose file fails) the same way: every card and topic laid out,
# from 360 px up no horizontal scrolling and text at least 11 px.
set -euo pipefail
vimbo=$1
donnees=$2
navigateur=$(command -v chromium || command -v chromium-browser || true)
[ -n "$navigateur" ] || { echo "chromium not found (install the Debian package chromium)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
options=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
         --disable-component-update --disable-sync --user-data-dir="$tmp/profil" --virtual-time-budget=5000)
[ "$(id -u)" -eq 0 ] && options+=(--no-sandbox)
fautes=0
for langue in fr en; do
    # as of a spring day with the days after it as forecast, so that every part of the page shows
    "$vimbo" season "$donnees/NY_Ithaca_13_E-2022-hourly.csv" --site 42.44,-76.25,-5 --lang "$langue" \
        --today 2022-05-12 --forecast "$donnees/NY_Ithaca_13_E-2022-hourly.csv" \
        --out "$tmp/rapport-$langue" >/dev/null 2>&1
    page="$tmp/rapport-$langue/rapport.html"
    attendus=$(grep -o '<svg class="graphique"' "$page" | wc -l)
    # headless Chromium keeps its window at least 500 px wide: each width is an iframe of that
    # width in a wrapper page, which copies the laid-out page's figures into its own DOM
    for largeur in 1280 400 360 320; do
        cadre="$tmp/cadre-$langue-$largeur.html"
        cat >"$cadre" <<HTML
<!DOCTYPE html><html><body style="margin:0"><iframe id="f" src="file://$page" style="width:${largeur}px;height:900px;border:0"></iframe>
<script>document.getElementById('f').addEventListener('load',function(){var d=this.contentDocument;
setTimeout(function(){var x=d.body.dataset,m=1e9;d.querySelectorAll('p,li,td,th,a,h1,h2,h3,h4,span').forEach(function(e){
if(e.offsetWidth&&e.textContent.trim()){var f=parseFloat(getComputedStyle(e).fontSize);if(f<m)m=f;}});
document.body.setAttribute('data-graphiques',x.graphiques);document.body.setAttribute('data-graphiques-rendus',x.graphiquesRendus);
document.body.setAttribute('data-texte-min',x.texteMin);document.body.setAttribute('data-debordement',x.debordement);
document.body.setAttribute('data-texte-page',m);},500);});</script></body></html>
HTML
        dom=$(timeout 120 "$navigateur" "${options[@]}" --allow-file-access-from-files --window-size="1400,1000" \
              --dump-dom "file://$cadre" 2>/dev/null)
        valeur() { grep -o "data-$1=\"[0-9.]*\"" <<<"$dom" | grep -o '[0-9.]*' | head -n 1 || true; }
        graphiques=$(valeur graphiques) rendus=$(valeur graphiques-rendus) texte=$(valeur texte-min)
        deborde=$(valeur debordement) textePage=$(valeur texte-page)
        echo "$langue $largeur px: charts $attendus in the file, ${graphiques:-none} laid out," \
             "${rendus:-none} with a visible curve; smallest chart text ${texte:-?} px; page wider than" \
             "the window: ${deborde:-?}; smallest page text ${textePage:-?} px"
        if ! { [ "$attendus" -gt 0 ] && [ "${graphiques:-0}" -eq "$attendus" ] && [ "${rendus:-0}" -eq "$attendus" ] &&
               { [ "$largeur" -lt 360 ] || awk -v t="${texte:-0}" 'BEGIN { exit !(t >= 11) }'; }; }; then
            fautes=1
        fi
        # no page overflow from 360 px up, and text of at least 11 px at 360
        if [ "$largeur" -ge 360 ] && ! { [ "${deborde:-1}" -eq 0 ] &&
                                        awk -v t="${textePage:-0}" 'BEGIN { exit !(t >= 11) }'; }; then
            fautes=1
        fi
    done
    # the index of a batch: two stations and one that fails, each a card
    mkdir -p "$tmp/stations-$langue"
    cp "$donnees/NY_Ithaca_13_E-2022-hourly.csv" "$tmp/stations-$langue/ithaca_a.csv"
    cp "$donnees/NY_Ithaca_13_E-2022-hourly.csv" "$tmp/stations-$langue/ithaca_b.csv"
    printf 'not,a,station\n' >"$tmp/stations-$langue/panne.csv"
    "$vimbo" season "$tmp/stations-$langue" --lang "$langue" --today 2022-05-12 \
        --out "$tmp/lot-$langue" >/dev/null 2>&1 || true
    index="$tmp/lot-$langue/index.html"
    [ -f "$index" ] || { echo "$langue: no index page"; fautes=1; }
    for largeur in 1280 400 360 320; do
        cadre="$tmp/cadre-index-$langue-$largeur.html"
        cat >"$cadre" <<HTML
<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin:0"><iframe id="f" src="file://$index" style="width:${largeur}px;height:900px;border:0"></iframe>
<script>document.getElementById('f').addEventListener('load',function(){var d=this.contentDocument;
setTimeout(function(){var m=1e9;d.querySelectorAll('p,li,td,th,a,h1,h2,h3,h4,span,strong').forEach(function(e){
if(e.offsetWidth&&e.textContent.trim()){var f=parseFloat(getComputedStyle(e).fontSize);if(f<m)m=f;}});
var e=d.documentElement;document.body.setAttribute('data-cartes',d.querySelectorAll('.carte').length);
document.body.setAttribute('data-themes',d.querySelectorAll('ul.thèmes li').length);
document.body.setAttribute('data-debordement',e.scrollWidth>e.clientWidth+1?1:0);
document.body.setAttribute('data-texte-page',m);},500);});</script></body></html>
HTML
        dom=$(timeout 120 "$navigateur" "${options[@]}" --allow-file-access-from-files --window-size="1400,1000" \
              --dump-dom "file://$cadre" 2>/dev/null)
        valeur() { grep -o "data-$1=\"[0-9.]*\"" <<<"$dom" | grep -o '[0-9.]*' | head -n 1 || true; }
        cartes=$(valeur cartes) themes=$(valeur themes) deborde=$(valeur debordement) textePage=$(valeur texte-page)
        echo "$langue index $largeur px: ${cartes:-none} cards, ${themes:-none} topics laid out; page wider" \
             "than the window: ${deborde:-?}; smallest text ${textePage:-?} px"
        # three cards (the failed station's too), the five topics of each station that ran
        if ! { [ "${cartes:-0}" -eq 3 ] && [ "${themes:-0}" -eq 10 ]; }; then
            fautes=1
        fi
        if [ "$largeur" -ge 360 ] && ! { [ "${deborde:-1}" -eq 0 ] &&
                                        awk -v t="${textePage:-0}" 'BEGIN { exit !(t >= 11) }'; }; then
            fautes=1
        fi
    done
    # the visible text (technical names aside) holds no word of the other language
    if [ "$langue" = fr ]; then
        interdits='not reached|\bdays\b|\bwarning|hourly records|\bfailed\b|\bSeason\b|\bToday\b|\bforecast\b|Coming next|not started|\bRisk\b|\bLow risk\b'
    else
        interdits='non atteint|\bjours\b|avertissement|\béchec\b|\bSaison\b|Aujourd|prévision|À venir|non commencé|Tavelure|\brisque\b|Léger|Moyen'
    fi
    trouves=$(/usr/bin/python3 - "$page" "$interdits" <<'PY'
import html.parser, re, sys
class Texte(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.pile, self.morceaux = [], []
    def handle_starttag(self, tag, attrs):
        if tag in ("br", "meta", "i", "circle", "line", "rect", "path"):
            return
        classe = dict(attrs).get("class") or ""
        self.pile.append(tag in ("script", "style", "title") or "technique" in classe.split())
    def handle_endtag(self, tag):
        if tag in ("br", "meta", "i", "circle", "line", "rect", "path"):
            return
        if self.pile:
            self.pile.pop()
    def handle_data(self, data):
        if not any(self.pile):
            self.morceaux.append(data)
t = Texte()
t.feed(open(sys.argv[1], encoding="utf-8").read())
texte = " ".join(t.morceaux)
print(sorted(set(m.group(0) for m in re.finditer(sys.argv[2], texte))))
PY
)
    echo "$langue: words of the other language in the visible text: $trouves"
    [ "$trouves" = "[]" ] || fautes=1
done
exit "$fautes"
