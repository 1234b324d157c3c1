# Shared by run.sh and test.sh: installs dependencies and sets up the compiler cache.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
deps="$(bash scripts/setup.sh | tail -n 1)"
export VORLAK_DEPS_DIR="$deps"
# Paths below the repo's parent are hashed relative, so worktrees and clones share cache hits.
export CCACHE_BASEDIR="$(dirname "$repo")"
export CCACHE_NOHASHDIR=1

configure_and_build() # preset [targets...]
{
    local preset="$1"; shift
    local log="build/$preset-configure.log"
    mkdir -p build
    cmake --preset "$preset" -DVORLAK_DEPS_DIR="$deps" > "$log" 2>&1 || { cat "$log"; return 1; }
    if [ $# -gt 0 ]; then
        cmake --build --preset "$preset" --target "$@"
    else
        cmake --build --preset "$preset"
    fi
}
