#!/bin/sh
# Runs scripts/install-dependencies.sh while another package manager holds
# apt's locks, as the daily update and the unattended upgrade do on a fresh
# Debian machine: first the lock of the package lists (apt-get update), then
# dpkg's (apt-get install) for longer. The script must wait for each and end
# well. It runs apt for real, so only as root: one installed package is
# reported missing (a dpkg-query of the test's in front on PATH) so that the
# script goes through the update and the install, and apt is told to upgrade
# nothing, so the machine is left as it was.
set -eu
hold_lock=$1
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
    echo "install-dependencies lock test skipped: it runs apt and holds its locks, so only as root"
    exit 0
fi
pretended=man-db
if ! dpkg-query -W -f='${Status}' "$pretended" 2>/dev/null | grep -q "install ok installed"; then
    echo "install-dependencies lock test skipped: $pretended is not installed"
    exit 0
fi
work=$(mktemp -d)
holders=""
cleanup() {
    for holder in $holders; do
        kill "$holder" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
cat >"$work/dpkg-query" <<EOF2
#!/bin/sh
for argument; do
    [ "\$argument" = $pretended ] && exit 1
done
exec /usr/bin/dpkg-query "\$@"
EOF2
chmod +x "$work/dpkg-query"
echo 'APT::Get::Upgrade "false";' >"$work/apt.conf"

"$hold_lock" 6 /var/lib/apt/lists/lock >"$work/lists-held" &
holders="$!"
"$hold_lock" 25 /var/lib/dpkg/lock-frontend >"$work/dpkg-held" &
holders="$holders $!"
tries=0
until [ -s "$work/lists-held" ] && [ -s "$work/dpkg-held" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "could not take apt's locks: another package manager is at work"
        exit 1
    fi
    sleep 0.1
done

status=0
LC_ALL=C APT_CONFIG="$work/apt.conf" PATH="$work:$PATH" scripts/install-dependencies.sh \
    >"$work/output" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    cat "$work/output"
    echo "install-dependencies.sh ended with $status while apt's locks were held"
    exit 1
fi
for holder in $holders; do
    if kill -0 "$holder" 2>/dev/null; then
        cat "$work/output"
        echo "install-dependencies.sh ended before the locks were released"
        exit 1
    fi
done
for waited in "release the package lists" "/var/lib/dpkg/lock-frontend"; do
    if ! grep -q "$waited" "$work/output"; then
        cat "$work/output"
        echo "install-dependencies.sh did not wait for the lock ($waited)"
        exit 1
    fi
done
echo "install-dependencies waits for apt's locks: ok"
