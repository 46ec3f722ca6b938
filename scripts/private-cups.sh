#!/bin/sh
# A private print server for tests and benchmarks, kept entirely inside DIR.
#
#   private-cups.sh start DIR    start cupsd with the queue horomi-test as the
#                                default; prints the CUPS_SERVER value to use
#   private-cups.sh stop DIR     stop it and wait until it is gone
#   private-cups.sh server DIR   print the CUPS_SERVER value
#   private-cups.sh reject|accept|disable|enable DIR [QUEUE]
#                                change the state of a queue (horomi-test)
#   private-cups.sh add-queue|remove-queue DIR QUEUE
#                                another queue like horomi-test, not the default
#   private-cups.sh jobs DIR     print how many job documents have been saved
#
# The scheduler listens on the unix socket DIR/cups.sock only, browses
# nothing and reaches no other machine. The queue is a raw queue whose backend
# (scripts/cups-backend) saves each job's document unchanged as
# DIR/out/job-<id>.pdf.
#
# Use the scheduler only through -h DIR/cups.sock or CUPS_SERVER: cupsctl
# would rewrite its configuration to point at the system's socket.

set -eu

default_queue=horomi-test
here=$(cd "$(dirname "$0")" && pwd)

usage() {
    echo "usage: $0 start|stop|server|jobs DIR" >&2
    echo "       $0 reject|accept|disable|enable DIR [QUEUE]" >&2
    echo "       $0 add-queue|remove-queue DIR QUEUE" >&2
    exit 2
}

[ "$#" -eq 2 ] || [ "$#" -eq 3 ] || usage
command=$1
queue=${3:-$default_queue}
case $2 in
    /*) dir=$2 ;;
    *) dir=$(pwd)/$2 ;;
esac
socket=$dir/cups.sock
pidfile=$dir/cupsd.pid
marker=$dir/.horomi-private-cups

running() {
    [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null
}

# lpstat -r exits 0 even when nothing answers, so read what it says.
answering() {
    lpstat -h "$socket" -r 2>/dev/null | grep -q 'scheduler is running'
}

stop_server() {
    if running; then
        pid=$(cat "$pidfile")
        kill -TERM "$pid" 2>/dev/null || true
        # cupsd needs about a second to write its state and go.
        i=0
        while kill -0 "$pid" 2>/dev/null; do
            i=$((i + 1))
            if [ "$i" -gt 100 ]; then
                kill -KILL "$pid" 2>/dev/null || true
                break
            fi
            sleep 0.1
        done
    fi
    rm -f "$pidfile" "$socket"
}

write_config() {
    cat > "$dir/cupsd.conf" <<EOF
Listen $socket
Browsing Off
BrowseLocalProtocols none
DefaultShared No
WebInterface No
LogLevel warn
MaxLogSize 0
DefaultAuthType None
DefaultPolicy horomi
JobRetryInterval 1
PreserveJobHistory Off
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy horomi>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    cat > "$dir/cups-files.conf" <<EOF
ServerRoot $dir
ServerBin $dir/bin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/run
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice No
SystemGroup root
LogFileGroup root
EOF
    if [ "$(id -u)" -eq 0 ]; then
        printf 'User lp\nGroup lp\n' >> "$dir/cups-files.conf"
    fi
}

# The programs cupsd runs: the system's, and our backend in place of theirs.
make_server_bin() {
    mkdir -p "$dir/bin/backend"
    for entry in /usr/lib/cups/*; do
        name=$(basename "$entry")
        [ "$name" = backend ] || ln -s "$entry" "$dir/bin/$name"
    done
    # Mode 0755 makes cupsd run it as lp rather than as root.
    install -m 0755 "$here/cups-backend" "$dir/bin/backend/horomi"
}

start_server() {
    if [ ${#socket} -gt 100 ]; then
        echo "$0: socket path too long for a unix socket: $socket" >&2
        exit 1
    fi
    stop_server
    # Start from nothing, but never empty a folder that is not ours.
    if [ -d "$dir" ] && [ -n "$(ls -A "$dir")" ] && [ ! -f "$marker" ]; then
        echo "$0: $dir is not empty and not a private print server folder" >&2
        exit 1
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    touch "$marker"
    mkdir -p "$dir/spool/tmp" "$dir/cache" "$dir/run/certs" "$dir/log" "$dir/out" "$dir/ppd"
    write_config
    make_server_bin
    if [ "$(id -u)" -eq 0 ]; then
        chown root:lp "$dir/spool" "$dir/spool/tmp" "$dir/cache" "$dir/run" "$dir/run/certs" \
            "$dir/log" "$dir/out" "$dir/ppd"
        chmod 0710 "$dir/spool"
        chmod 01770 "$dir/spool/tmp"
        chmod 0770 "$dir/cache" "$dir/out"
        chmod 0755 "$dir/run" "$dir/log" "$dir/ppd"
        chmod 0511 "$dir/run/certs"
    fi

    cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
        > "$dir/log/cupsd.out" 2>&1 &
    echo $! > "$pidfile"

    i=0
    until answering; do
        i=$((i + 1))
        if ! running || [ "$i" -gt 100 ]; then
            echo "$0: cupsd did not start; see $dir/log" >&2
            cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
            stop_server
            exit 1
        fi
        sleep 0.1
    done

    add_queue "$default_queue"
    lpadmin -h "$socket" -d "$default_queue"
    echo "$socket"
}

# -m raw is deprecated but still the way to a queue that passes documents
# through untouched. Its warning is expected.
add_queue() {
    lpadmin -h "$socket" -p "$1" -E -v horomi:/ -m raw 2>/dev/null
}

case $command in
    start) start_server ;;
    stop) stop_server ;;
    server) echo "$socket" ;;
    reject) cupsreject -h "$socket" "$queue" ;;
    accept) cupsaccept -h "$socket" "$queue" ;;
    disable) cupsdisable -h "$socket" "$queue" ;;
    enable) cupsenable -h "$socket" "$queue" ;;
    add-queue) [ "$#" -eq 3 ] || usage; add_queue "$queue" ;;
    remove-queue) [ "$#" -eq 3 ] || usage; lpadmin -h "$socket" -x "$queue" ;;
    jobs) find "$dir/out" -maxdepth 1 -name 'job-*.pdf' | wc -l ;;
    *) usage ;;
esac
