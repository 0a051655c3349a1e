// The style sheet of the report page and of the index: legible at phone width and in print.
#include "saison/rapport_outils.hpp"

namespace qel_saison::rapport {

// Holds the CSS as one raw string, which ends at the first parenthesis followed by a double quote,
// so no rule may contain that pair. Selectors with accents match only if the page is decoded in
// the encoding of these bytes and its markup spells the classes alike. Narrow screens rely on rule
// order: at 400px both max-width blocks apply, and chart text takes 30px rather than 21px because
// the 440px block comes last. Chart text grows as the screen narrows because a drawing scaled
// through a viewBox shrinks its lettering too. Cells under .défile never wrap, so a wide table
// scrolls inside its box.
const char* const style = R"(
*{box-sizing:border-box}
body{font-family:system-ui,-apple-system,"Segoe UI",sans-serif;margin:0 auto;padding:.8em;max-width:980px;color:#222;line-height:1.45;font-size:16px}
h1{font-size:1.45em;margin:.2em 0}h2{font-size:1.2em;border-bottom:1px solid #ccc;margin-top:1.8em}
h3{font-size:1.05em;margin:1.2em 0 .3em}h4{font-size:.95em;margin:.8em 0 .2em}
table{border-collapse:collapse;font-size:.88em}td,th{border:1px solid #ddd;padding:2px 6px;text-align:left;vertical-align:top}
.défile{overflow-x:auto;max-width:100%}.défile td,.défile th{white-space:nowrap}
h1,.technique,.note{overflow-wrap:anywhere}
.note,.technique{color:#666;font-size:.85em}.technique{font-family:ui-monospace,monospace;font-size:.78em}
.échec{color:#a00}.prévu{font-style:italic;color:#555}.nul{color:#888}
svg.graphique{display:block;width:100%;max-width:760px;height:auto;background:#fff}
svg.graphique text{font-size:13px;fill:#333}
.légende span{margin-right:1em;white-space:nowrap}.légende i,.stades i{display:inline-block;width:.9em;height:.9em;margin-right:.3em;vertical-align:-.1em}
ul.stades{padding-left:1.2em;margin:.3em 0;font-size:.9em}.valeur{color:#666}
nav a{margin-right:.8em}#now{background:#f6f8fa;padding:.2em .8em .8em;border-radius:6px}
.rang2,.rang3{font-weight:600}
.cartes{display:flex;flex-wrap:wrap;gap:.7em}.carte{flex:1 1 20em;min-width:0;border:1px solid #ddd;border-radius:6px;padding:.3em .8em;overflow-wrap:anywhere}
.carte h2{margin-top:.3em;font-size:1.1em}ul.thèmes{list-style:none;padding:0;margin:.3em 0}ul.thèmes li{padding:.2em .4em;margin:.15em 0;border-radius:4px}
@media (max-width:700px){body{font-size:15px}svg.graphique text{font-size:21px}}
@media (max-width:440px){body{overflow-wrap:anywhere}.légende span{white-space:normal}nav a{display:inline-block}svg.graphique text{font-size:30px}table{font-size:.8em}td,th{padding:2px 3px}}
@media print{h2{page-break-before:auto}svg.graphique{page-break-inside:avoid}}
)";

}  // namespace qel_saison::rapport
