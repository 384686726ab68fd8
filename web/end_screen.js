// The page once the show has ended: the PC's text screen as the show left it, and what the end
// means in words.

const COLUMNS = 80;
const ROWS = 25;

// What the program's exit status means to someone watching, as the native program's --help
// says it; `null` is a program the page could not run.
const MEANINGS = new Map([
  [0, ["The show has ended.", "It ran to its end, or a key ended it."]],
  [1, ["No VBE 2.0 card.", "The show found no VBE 2.0 controller, so it did not start."]],
  [2, ["No 320x200x32 mode.", "The card could not set the show's 320x200 mode in 32-bit colour."]],
  [64, ["The page's address asks for what the page cannot do.", "See the line above."]],
  [255, ["A fatal error.", "Of the show's display or DPMI layer, or of the emulated PC."]],
  [null, ["The page could not run the program.", "See the line above."]],
]);

// What an 80x25 text screen holds after `lines` were printed on it: long lines wrap, and the
// screen scrolls once its last row is written past, as the PC's console does.
export function textScreenRows(lines) {
  const rows = [];
  for (const line of lines) {
    for (let at = 0; at === 0 || at < line.length; at += COLUMNS) {
      rows.push(line.slice(at, at + COLUMNS));
    }
  }
  return rows.slice(-(ROWS - 1));
}

// The font's size that puts 80 of its characters across the screen, whatever monospace font the
// browser has.
export function fitTextScreen(elements) {
  const { output, textScreen } = elements;
  if (textScreen.hidden) {
    return;
  }
  const probe = Object.assign(document.createElement("span"), { textContent: "0".repeat(COLUMNS) });
  output.style.fontSize = "";
  output.append(probe);
  const across = probe.getBoundingClientRect().width;
  probe.remove();
  if (across > 0) {
    const size = parseFloat(getComputedStyle(output).fontSize);
    output.style.fontSize = `${(size * textScreen.clientWidth) / across}px`;
  }
}

// Fills the end screen: `output` on the text screen, the status in words; "play again" only
// for a page that can play.
export function showEndScreen(elements, { output, status, canPlay }) {
  elements.output.textContent = textScreenRows(output)
    .map((row) => `${row}\n`)
    .join("");
  const [said, more] = MEANINGS.get(status) ?? [`The show ended with status ${status}.`, ""];
  elements.exitStatus.replaceChildren(
    Object.assign(document.createElement("strong"), { textContent: said }),
    ` ${more} `,
    Object.assign(document.createElement("small"), {
      textContent: status === null ? "" : `(exit status ${status})`,
    }),
  );
  elements.playAgain.hidden = !canPlay;
  elements.plainPage.hidden = canPlay;
  elements.textScreen.hidden = false;
  elements.end.hidden = false;
  fitTextScreen(elements);
  (canPlay ? elements.playAgain : elements.plainPage).focus();
}

export function hideEndScreen(elements) {
  elements.textScreen.hidden = true;
  elements.end.hidden = true;
}
