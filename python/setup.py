# SPDX-License-Identifier: MIT
"""Builds primova._primova from the binding's sources (src/ of this folder),
linked with the C++ library, the picture pipeline, the shape document and
clips (video/).

The library and the pipeline (image/, which the tool uses too) are built
first with the repository's CMake, as static archives of position-independent
code, so installing needs no earlier build; the extension compiles only its
own sources. The pipeline's image libraries are found with pkg-config. It is
built in the repository, so pip must be pointed at this folder in place:

    pip install --no-build-isolation ./python
"""
import os
import re
import shlex
import subprocess
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent

if not (ROOT / "src").is_dir() or not (ROOT / "include" / "primova").is_dir():
    raise SystemExit("primova: build this package from inside the repository (src/ and include/ must be next to python/)")

if not (ROOT / "image" / "src").is_dir() or not (ROOT / "image" / "include" / "primova").is_dir():
    raise SystemExit("primova: the picture pipeline (image/src/ and image/include/) is missing from the repository")

# The image libraries, by the headers the pipeline's sources include: PNG and
# JPEG always, the others as their decoders appear in image/src/. Each is
# (pkg-config package or None, Debian package, link flags without a .pc file).
IMAGE_LIBRARIES = {
    "png.h": ("libpng", "libpng-dev", None),
    "jpeglib.h": ("libjpeg", "libjpeg62-turbo-dev", None),
    "webp/decode.h": ("libwebp", "libwebp-dev", None),
    "webp/demux.h": ("libwebpdemux", "libwebp-dev", None),
    "webp/mux.h": ("libwebpmux", "libwebp-dev", None),
    "tiffio.h": ("libtiff-4", "libtiff-dev", None),
    "libexif/exif-data.h": ("libexif", "libexif-dev", None),
    # giflib ships no .pc file on Debian.
    "gif_lib.h": (None, "libgif-dev", ["-lgif"]),
}
ALWAYS = ("png.h", "jpeglib.h")
INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.MULTILINE)


def pkg_config(*args):
    try:
        done = subprocess.run(["pkg-config", *args], capture_output=True, text=True)
    except FileNotFoundError:
        raise SystemExit("primova: pkg-config is not installed; it finds the image libraries (install pkg-config)")
    return done.returncode == 0, done.stdout


def image_libraries(sources):
    """Compile and link flags of the image libraries the sources include."""
    headers = set(ALWAYS)
    for source in sources:
        headers.update(INCLUDE.findall(source.read_text(encoding="utf-8", errors="replace")))
    packages, extra = [], []
    for header, (package, debian, flags) in IMAGE_LIBRARIES.items():
        if header not in headers:
            continue
        if package is None:
            if not any((Path(folder) / header).exists() for folder in ("/usr/include", "/usr/local/include")):
                raise SystemExit("primova: %s is not found, which the picture pipeline needs (install %s)"
                                 % (header, debian))
            extra += flags
        elif not pkg_config("--exists", package)[0]:
            raise SystemExit("primova: pkg-config cannot find %s, which the picture pipeline needs (install %s)"
                             % (package, debian))
        elif package not in packages:
            packages.append(package)
    found, output = pkg_config("--cflags", "--libs", *packages)
    if not found:
        raise SystemExit("primova: pkg-config --cflags --libs %s failed" % " ".join(packages))
    words = shlex.split(output) + extra
    link = [word for word in words if word.startswith(("-l", "-L", "-Wl,"))]
    return [word for word in words if word not in link], link


LIBRARY_BUILD = HERE / "build" / "library"
# The archives, in link order: each before the libraries it uses.
ARCHIVES = ["video/libprimova_video.a", "document/libprimova_document.a", "image/libprimova_image.a",
            "image/libprimova_image_plain.a", "src/libprimova_static.a"]


def build_library():
    """The library and the pipeline as static archives, with CMake."""
    configure = ["cmake", "-S", str(ROOT), "-B", str(LIBRARY_BUILD), "-DCMAKE_BUILD_TYPE=Release",
                 "-DPRIMOVA_BUILD_TESTS=OFF", "-DPRIMOVA_BUILD_EXAMPLES=OFF", "-DPRIMOVA_BUILD_TOOLS=ON"]
    jobs = os.environ.get("PRIMOVA_BUILD_JOBS", str(os.cpu_count() or 1))
    build = ["cmake", "--build", str(LIBRARY_BUILD), "--parallel", jobs,
             "--target", "primova_static", "primova_image", "primova_image_plain", "primova_document", "primova_video"]
    for command in (configure, build):
        try:
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        except FileNotFoundError:
            raise SystemExit("primova: cmake is not installed; it builds the library (install cmake)")
        except subprocess.CalledProcessError:
            raise SystemExit("primova: building the library failed: " + " ".join(command))
    return [str(LIBRARY_BUILD / archive) for archive in ARCHIVES]


# Paths relative to this folder: setuptools wants relative source paths.
binding_sources = sorted(os.path.relpath(path, HERE) for path in (HERE / "src").glob("*.cpp"))
image_compile_flags, image_link_flags = image_libraries(
    [ROOT / "image" / "src" / name for name in os.listdir(ROOT / "image" / "src")])

# Clips (primova.approximate_video) read and encode through FFmpeg's libraries
# when pkg-config finds them (Debian's libavformat-dev, libavcodec-dev,
# libswscale-dev, libavutil-dev), as the archive was built; else the archive
# holds stubs that say the build has no video.
VIDEO_PACKAGES = ["libavformat", "libavcodec", "libswscale", "libavutil"]
video_found, video_flags = pkg_config("--cflags", "--libs", *VIDEO_PACKAGES)
video_words = shlex.split(video_flags) if video_found else []
video_link_flags = [word for word in video_words if word.startswith(("-l", "-L", "-Wl,"))]
video_compile_flags = [word for word in video_words if word not in video_link_flags]

extension = Pybind11Extension(
    "primova._primova",
    binding_sources,
    include_dirs=[str(ROOT / "include"), str(ROOT / "image" / "include"), str(ROOT / "document" / "include"),
                  str(ROOT / "video" / "include")],
    cxx_std=17,
    # Results must be bit for bit those of the C++ library: no FMA
    # contraction, never -ffast-math.
    extra_compile_args=["-O2", "-ffp-contract=off", "-fno-fast-math", "-fvisibility=hidden", "-pthread",
                        *image_compile_flags, *video_compile_flags],
    extra_objects=build_library(),
    extra_link_args=["-pthread", *image_link_flags, *video_link_flags],
    depends=[os.path.relpath(path, HERE) for path in (ROOT / "include").rglob("*.h")]
    + [os.path.relpath(path, HERE) for path in (ROOT / "image" / "include").rglob("*.h")]
    + [os.path.relpath(path, HERE) for path in (ROOT / "document" / "include").rglob("*.h")]
    + [os.path.relpath(path, HERE) for path in (ROOT / "video" / "include").rglob("*.h")]
    + [os.path.relpath(path, HERE) for path in (HERE / "src").glob("*.h")],
)

# Compile the binding's files in parallel (PRIMOVA_BUILD_JOBS overrides).
ParallelCompile("PRIMOVA_BUILD_JOBS", default=os.cpu_count() or 1).install()

setup(ext_modules=[extension], cmdclass={"build_ext": build_ext})
