// The card's pixels in the browser: display memory holds 0x00RRGGBB words, a canvas takes the
// bytes R, G, B, A; and a PNG of them, marked with the shape of a pixel as the native program's
// screenshots are.

// Fills `image` (an ImageData of the same size) with `words`.
export function toRgba(words, image) {
  const rgba = new Uint32Array(image.data.buffer);
  for (let i = 0; i < words.length; ++i) {
    const word = words[i];
    rgba[i] = 0xff000000 | ((word & 0xff) << 16) | (word & 0xff00) | ((word >>> 16) & 0xff);
  }
}

// A PNG file of `words`, `width` x `height`; a pixel `aspect.num` wide to `aspect.den` tall,
// unless square, is marked with a pHYs chunk so that viewers which honour it show the picture
// at the monitor's shape.
export async function pngOf(words, width, height, aspect) {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d", { alpha: false });
  const image = context.createImageData(width, height);
  toRgba(words, image);
  context.putImageData(image, 0, 0);
  const encoded = await new Promise((done) => canvas.toBlob(done, "image/png"));
  if (aspect.num === aspect.den) {
    return encoded;
  }
  return withPixelAspect(new Uint8Array(await encoded.arrayBuffer()), aspect);
}

const SIGNATURE_BYTES = 8;
const IHDR_END = SIGNATURE_BYTES + 4 + 4 + 13 + 4;

// pHYs counts pixels per unit, the unit unknown: narrow pixels are many per unit across. It
// must come before the image data; right after the header is where encoders put it.
function withPixelAspect(png, aspect) {
  const chunk = new Uint8Array(4 + 4 + 9 + 4);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, 9);
  chunk.set([0x70, 0x48, 0x59, 0x73], 4); // "pHYs"
  view.setUint32(8, aspect.den);
  view.setUint32(12, aspect.num);
  chunk[16] = 0;
  view.setUint32(17, crc32(chunk.subarray(4, 17)));
  return new Blob([png.subarray(0, IHDR_END), chunk, png.subarray(IHDR_END)], {
    type: "image/png",
  });
}

let crcTable = null;
function crc32(bytes) {
  if (crcTable === null) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      }
      crcTable[n] = c >>> 0;
    }
  }
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  }
  return (crc ^ 0xffffffff) >>> 0;
}
