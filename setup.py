"""pip install --no-build-isolation . : the orbtools Python package, built by this checkout's
CMake build (the native one, build/native, unless ORBTOOLS_BUILD_DIR names another), with the
module and orbhost beside it in the package. Debian's setuptools and pybind11 only; no network."""

import glob
import os
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))


class BuildWithCMake(build_py):
    def run(self):
        build = os.path.abspath(os.environ.get("ORBTOOLS_BUILD_DIR", os.path.join(HERE, "build", "native")))
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            subprocess.check_call(["cmake", "-S", HERE, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                                   f"-DPython3_EXECUTABLE={sys.executable}"])
        jobs = os.environ.get("ORBTOOLS_BUILD_JOBS", "2")
        subprocess.check_call(["cmake", "--build", build, "-j", jobs, "--target", "orbtools_package"])
        target = os.path.join(self.build_lib, "orbtools")
        os.makedirs(target, exist_ok=True)
        built = os.path.join(build, "python", "orbtools")
        for name in os.listdir(built):
            if name.endswith((".py", ".pyi", ".so")) or name == "py.typed":
                shutil.copy2(os.path.join(built, name), target)
        # The module, its shim and orbhost, beside the package; found there by _paths.py.
        for name in ["orbtools.so", "orbhost"] + [os.path.basename(p) for p in glob.glob(os.path.join(build, "liborbplatform.so*"))]:
            shutil.copy2(os.path.join(build, name), target)
        with open(os.path.join(target, "_paths.py"), "w") as f:
            f.write("# Written by setup.py: the module and orbhost installed beside the package.\n"
                    "import os\n\n_here = os.path.dirname(os.path.abspath(__file__))\n"
                    "MODULE = os.path.join(_here, \"orbtools.so\")\nORBHOST = os.path.join(_here, \"orbhost\")\n")


class BinaryDistribution(Distribution):
    def has_ext_modules(self):
        return True  # a platform wheel: the package holds compiled files


setup(
    name="orbtools",
    version="1.0.0",
    description="The Orbtools module's UV servers from Python, run as orbhost runs them",
    packages=["orbtools"],
    package_dir={"orbtools": "python/orbtools"},
    python_requires=">=3.11",
    install_requires=["numpy"],
    cmdclass={"build_py": BuildWithCMake},
    distclass=BinaryDistribution,
    zip_safe=False,
)
