// SPDX-License-Identifier: MIT
// index.d.ts - the types of primova and primova/threads (the same API).

/** RGBA bytes, 4 per pixel, rows top first, straight (not premultiplied) alpha. */
export type Pixels = Uint8Array | Uint8ClampedArray;

/** An [r, g, b, a] colour, each channel a whole number from 0 to 255. */
export type Color = [number, number, number, number];

/** A kind name, as in `kinds`. */
export type Kind =
  | 'rectangle'
  | 'rotated_rectangle'
  | 'triangle'
  | 'ellipse'
  | 'rotated_ellipse'
  | 'circle'
  | 'line'
  | 'quadratic_bezier'
  | 'polyline';

/** A shape kept by a step: a new plain object each time. */
export interface Shape {
  /** The kind's name, e.g. "triangle". */
  kind: Kind;
  /** The kind's type code (1, 2, 4, ..., 256), as in the shape document. */
  type: number;
  /**
   * The raw shape data, as in the shape document: rectangle x1 y1 x2 y2,
   * rotated_rectangle the same and an angle, triangle x1 y1 x2 y2 x3 y3,
   * ellipse x y rx ry, rotated_ellipse x y rx ry angle, circle x y r, line
   * x1 y1 x2 y2, quadratic_bezier start, control, end, polyline x0 y0 x1 y1
   * ... (angles in degrees, coordinates in pixels of the runner's picture).
   */
  data: number[];
  /** The colour, its alpha the one the shape was drawn with. */
  color: Color;
  /** The score after this shape was drawn (0: identical to the target). */
  score: number;
}

/**
 * The options of a step. Options given become the run's: one left out takes
 * the value the run last used (the default shown on a new runner, the
 * recorded one after Runner.fromDocument). Each line is the option table's
 * help, range and default (the tests compare them).
 */
export interface StepOptions {
  /** kinds: Shape kinds, comma-separated, or all: rectangle, rotated_rectangle, triangle, ellipse, rotated_ellipse, circle, line, quadratic_bezier, polyline (default all); also an array of names. */
  kinds?: string | string[];
  /** alpha: Opacity of every shape, 1 to 255 (1 to 255; default 128); or "auto": each shape its own over the whole range (a number given later ends it). */
  alpha?: number | 'auto';
  /** candidates: Random shapes tried per step and search (1 to 4294967293; default 50). */
  candidates?: number;
  /** mutations: Failed mutations in a row that end a hill climb (0 to 4294967295; default 100). */
  mutations?: number;
  /** workers: Searches per step, 1 to 1024 (changes the result) (1 to 1024; default 4). */
  workers?: number;
  /**
   * threads: Threads to run them on, 0 = all cores (never changes the result) (0 to 1024; default 0).
   * In this package 0 takes a thread per search (workers), as more made
   * steps slower; the single-threaded module always runs on one, the
   * threaded one on at most one per core (and 16).
   */
  threads?: number;
  /** bounds: Rectangle the shapes are placed in, in percent of the picture (0 to 100; default null): [x1, y1, x2, y2]. */
  bounds?: [number, number, number, number] | null;
  /** alphaRange: Each shape its own opacity, fitted with its colour within MIN,MAX (1 to 255), in place of alpha (1 to 255; default null): [min, max]. */
  alphaRange?: [number, number] | null;
  /**
   * palette: Every shape the colour of this list (1 to 256 colours) that lowers the score most, at alpha (1 to 256; default null).
   * Colours as [r, g, b] or '#rrggbb' (or one string of them separated by
   * commas), or a number N: N colours of the picture by median cut, as the
   * tool's --palette N. The run's options give the colours.
   */
  palette?: Array<[number, number, number] | string> | string | number | null;
}

export interface RunnerOptions {
  /** The base seed, 0 to 2**32 - 1 (0): the same pixels, seed and options give the same shapes. */
  seed?: number;
  /**
   * Where the picture starts: RGBA pixels of the same size, or a colour.
   * Default: the target's average colour (transparent black for a target
   * with transparency), as the tool starts.
   */
  start?: Pixels | Color;
  /**
   * The pixels are premultiplied, the search's own bytes, and the picture
   * counts as one with transparency (false): pass a workingPicture's
   * {premultiplied: true} pixels with premultiplied: its transparent.
   */
  premultiplied?: boolean;
  /**
   * The input picture's size, when the pixels are a resized copy of it
   * (workingPicture): documents record it and toSVG shows the shapes at it.
   * Default: the runner's size; fromDocument takes the document's.
   */
  input?: { width: number; height: number };
  /**
   * Where the picture matters, for the whole run: width * height greys,
   * rows top first (docs/weights.md). A white pixel counts weightsScale
   * times as much as a black one; colours, scores and where new shapes
   * land are weighted. Default none.
   */
  weights?: Uint8Array | Uint8ClampedArray;
  /** How many times a white pixel of the weights counts against a black one, 1 to 64 (14). */
  weightsScale?: number;
  /** 'centre': weights of a soft ellipse on the middle of the picture, in place of weights. */
  focus?: 'centre' | 'center';
}

export interface SvgOptions {
  /** The shown size (both or neither), usually the photo's; default the runner's input size. */
  width?: number;
  height?: number;
  /** The shown size fitted to this longer side, as the tool's --output-size (not for a placeholder). */
  size?: number;
  /** true (default): a rect of the start colour; false: none; or a colour. */
  background?: boolean | Color;
  /** The start of every id; by default derived from the shapes, as the tool's; "" gives 0, 1, 2, ... */
  idPrefix?: string;
  /** Rotated ellipses as point polygons instead of transformed ellipses (false). */
  polygonEllipses?: boolean;
  /** The tool's --placeholder spelling: compact, sizeless, blurred (false). */
  placeholder?: boolean;
  /** A blur of the shapes in working pixels; default none, or a placeholder's own. */
  blur?: number;
  /** The root's preserveAspectRatio: "none" or an alignment such as "xMidYMid meet". */
  preserveAspectRatio?: string;
  /** Seconds over which the shapes appear one by one (the tool's --svg-animate). */
  animate?: number;
}

export interface DocumentOptions {
  /** The input picture's size, if the runner searches a resized copy (workingPicture); default the runner's input size. */
  input?: { width: number; height: number };
  /** For a runner with a start picture: its name, recorded as start.image (default null). */
  startName?: string;
  /** For a runner with weights: the mask's name, recorded as options.weights.mask (default "array"). */
  maskName?: string;
}

export declare class Runner {
  /**
   * A runner approximating the picture of width x height pixels (at least 2 x 2).
   * The pixels are copied. Throws TypeError or RangeError naming a bad argument.
   */
  constructor(pixels: Pixels, width: number, height: number, options?: RunnerOptions);

  /** One step: the shape kept, or null when the best one found did not lower the score. */
  step(options?: StepOptions): Shape | null;
  /** n steps with the same options; onProgress(i, n, score) after each. Returns the shapes kept. */
  run(n: number, options?: StepOptions, onProgress?: (i: number, n: number, score: number) => void): Shape[];

  /** The current picture's score against the target: 0 (identical) to 1. */
  readonly score: number;
  /** A copy of the current picture, straight RGBA. */
  readonly current: Uint8Array;
  /** Every shape kept so far, in order: a new array of new objects each read (read shapeCount in a loop). */
  readonly results: Shape[];
  /** How many shapes are kept, without copying them. */
  readonly shapeCount: number;
  /** The last shape kept (a new object), or null before any. */
  readonly lastShape: Shape | null;
  readonly width: number;
  readonly height: number;
  /** The base seed of the next steps. */
  seed: number;
  /** The model's seed counter: the seed state of the next step. */
  readonly seedCounter: number;
  /**
   * The run's options (the defaults before any step), threads aside;
   * alphaRange and palette only when set.
   */
  readonly options: Required<Omit<StepOptions, 'threads' | 'alphaRange' | 'palette'>> & {
    kinds: 'all' | Kind[];
    alpha: number;
    alphaRange?: [number, number];
    palette?: Array<[number, number, number]>;
  };

  /** The shapes as an SVG document, in the coordinates of the runner's picture. */
  toSVG(options?: SvgOptions): string;
  /**
   * The shapes drawn anew on the start colour at width x height (default
   * the runner's size), straight RGBA: the tool's PNG pixels at that size.
   * RangeError for a runner started from a picture.
   */
  render(options?: { width?: number; height?: number }): Uint8Array;
  /**
   * The run as the command-line tool's shape document (.json), byte for
   * byte the tool's for the same picture, seed and options.
   */
  toDocument(options?: DocumentOptions): string;
  /**
   * A runner that carries a document's run on: the pixels must be the
   * picture it was searched on (its "working" size), and options.start
   * the start picture when it started from one. The recorded options become
   * the defaults of step() and run(). A damaged document throws RangeError
   * naming the member.
   */
  static fromDocument(
    document: string | object,
    pixels: Pixels,
    width: number,
    height: number,
    options?: { start?: Pixels; weights?: Uint8Array | Uint8ClampedArray },
  ): Runner;

  /** Frees the runner's memory (and threads) now rather than when it is collected. */
  delete(): void;
}

/**
 * An animated lossless WebP, frame by frame: each frame width x height
 * straight RGBA pixels shown for delayMs (0 to 16777215) milliseconds,
 * stored as the rectangle that changed; a frame that changes nothing
 * lengthens the one before. It loops forever. Sides from 1 to 16384.
 */
export declare class AnimatedWebP {
  constructor(width: number, height: number);
  addFrame(pixels: Pixels, delayMs: number): void;
  /** The file's bytes (image/webp); after it no frame can be added. */
  finish(): Uint8Array;
  /** Frees the frames held so far now rather than when it is collected. */
  delete(): void;
}

export interface WorkingPicture {
  /**
   * Straight RGBA: new Runner(pixels, width, height) searches the tool's
   * picture, exactly when it is opaque. With {premultiplied: true} the
   * tool's own bytes, premultiplied when transparent: new Runner(pixels,
   * width, height, {premultiplied: transparent}) searches exactly the
   * tool's picture in every case.
   */
  pixels: Uint8Array;
  width: number;
  height: number;
  /** Some pixel of the whole picture has alpha below 255, as the tool tells it. */
  transparent: boolean;
}

export interface Primova {
  Runner: typeof Runner;
  AnimatedWebP: typeof AnimatedWebP;
  /**
   * The picture the command-line tool searches for a PNG of these pixels:
   * resized so that its longer side is at most options.size (512, the
   * tool's -r; 0 keeps the size), weighting colours by alpha. Decode the
   * picture without colour conversion (createImageBitmap(blob,
   * {colorSpaceConversion: 'none', premultiplyAlpha: 'none'})) for the
   * tool's exact input.
   */
  workingPicture(pixels: Pixels, width: number, height: number, options?: { size?: number; premultiplied?: boolean }): WorkingPicture;
  /** The nine kind names, ascending type code. */
  readonly kinds: readonly Kind[];
  /** The library's version. */
  readonly version: string;
  /** Whether steps can run on threads (primova/threads). */
  readonly threaded: boolean;
}

/**
 * Loads the module. Without options the same module every call; options
 * (emscripten's module settings, e.g. locateFile) load a new one.
 */
export declare function load(options?: object): Promise<Primova>;
export default load;
