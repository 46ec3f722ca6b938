#!/bin/sh
# A private print server for tests and benchmarks, named by its folder DIR.
#
#   private-cups.sh start DIR    start cupsd with the queue horomi-test as the
#                                default; prints the CUPS_SERVER value to use
#   private-cups.sh stop DIR     stop it, wait until it is gone and remove its
#                                state; its logs stay in DIR/log
#   private-cups.sh suspend DIR  stop it but keep its state and unfinished jobs
#   private-cups.sh resume DIR   start a suspended server again as it was left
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
# DIR may lie in a folder that only its owner can enter (a home folder of
# mode 0700), while cupsd started by root runs its backends as the user lp.
# So the server's whole state lives in a folder of its own that start makes
# under /tmp, open to lp; DIR/cups.sock, DIR/out and DIR/log are links into
# it, and DIR/.horomi-private-cups records where it is.
#
# Use the scheduler only through -h DIR/cups.sock or CUPS_SERVER: cupsctl
# would rewrite its configuration to point at the system's socket.
#
# HOROMI_CUPS_MAX_JOBS, when set at start, is the most jobs the scheduler
# holds at once (its MaxJobs): a full queue refuses the next job.

set -eu

default_queue=horomi-test
here=$(cd "$(dirname "$0")" && pwd)

usage() {
    echo "usage: $0 start|stop|suspend|resume|server|jobs DIR" >&2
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
# Marks DIR as a server folder and names its state folder.
marker=$dir/.horomi-private-cups

# The state folder of DIR, nothing when there is none. Only a folder that
# start made is ever named, so that nothing else is ever removed.
state_folder() {
    [ -f "$marker" ] || return 0
    found=$(cat "$marker")
    case $found in
        /tmp/horomi-cups.*)
            if [ -f "$found/.horomi-private-cups" ]; then echo "$found"; fi ;;
    esac
    return 0
}

# Whether process PID still runs. A process that has ended stays a zombie
# until whoever adopted it reaps it, which in a container can take a second:
# a zombie counts as gone.
alive() {
    kill -0 "$1" 2>/dev/null || return 1
    [ -r "/proc/$1/stat" ] || return 0
    [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" != Z ]
}

running() {
    [ -f "$pidfile" ] && alive "$(cat "$pidfile")"
}

# lpstat -r exits 0 even when nothing answers, so read what it says.
answering() {
    lpstat -h "$socket" -r 2>/dev/null | grep -q 'scheduler is running'
}

# Stops cupsd and waits until it is gone; its state stays.
halt_server() {
    if running; then
        pid=$(cat "$pidfile")
        kill -TERM "$pid" 2>/dev/null || true
        # cupsd writes its state and goes within a fraction of a second.
        i=0
        while alive "$pid"; do
            i=$((i + 1))
            if [ "$i" -gt 100 ]; then
                kill -KILL "$pid" 2>/dev/null || true
                break
            fi
            sleep 0.1
        done
    fi
    rm -f "$pidfile"
    state=$(state_folder)
    if [ -n "$state" ]; then
        rm -f "$state/cups.sock"
    fi
}

# Halts the server and removes its state folder. The logs are copied into
# DIR first, so that a failed run can still be read.
stop_server() {
    halt_server
    state=$(state_folder)
    if [ -n "$state" ]; then
        rm -f "$socket" "$dir/out"
        if [ -L "$dir/log" ]; then
            rm -f "$dir/log"
            cp -R "$state/log" "$dir/log" 2>/dev/null || true
        fi
        rm -rf "$state"
    fi
}

write_config() {
    max_jobs=${HOROMI_CUPS_MAX_JOBS:-500}
    case $max_jobs in
        ''|*[!0-9]*) echo "$0: HOROMI_CUPS_MAX_JOBS is not a number: $max_jobs" >&2; exit 2 ;;
    esac
    cat > "$state/cupsd.conf" <<EOF
Listen $state/cups.sock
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
MaxJobs $max_jobs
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
    cat > "$state/cups-files.conf" <<EOF
ServerRoot $state
ServerBin $state/bin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
RequestRoot $state/spool
TempDir $state/spool/tmp
CacheDir $state/cache
StateDir $state/run
ErrorLog $state/log/error_log
AccessLog $state/log/access_log
PageLog $state/log/page_log
Printcap $state/printcap
FileDevice No
SystemGroup root
LogFileGroup root
EOF
    if [ "$(id -u)" -eq 0 ]; then
        printf 'User lp\nGroup lp\n' >> "$state/cups-files.conf"
    fi
}

# The programs cupsd runs: the system's, and our backend in place of theirs.
make_server_bin() {
    mkdir -p "$state/bin/backend"
    for entry in /usr/lib/cups/*; do
        name=$(basename "$entry")
        [ "$name" = backend ] || ln -s "$entry" "$state/bin/$name"
    done
    # Mode 0755 makes cupsd run it as lp rather than as root.
    install -m 0755 "$here/cups-backend" "$state/bin/backend/horomi"
}

# Starts cupsd on the state folder as it stands and waits until it answers.
launch() {
    cupsd -f -c "$state/cupsd.conf" -s "$state/cups-files.conf" \
        >> "$state/log/cupsd.out" 2>&1 &
    echo $! > "$pidfile"

    i=0
    until answering; do
        i=$((i + 1))
        if ! running || [ "$i" -gt 100 ]; then
            echo "$0: cupsd did not start; see $dir/log" >&2
            cat "$state/log/cupsd.out" "$state/log/error_log" >&2 2>/dev/null || true
            halt_server
            exit 1
        fi
        sleep 0.1
    done
}

start_server() {
    # Clients connect through the link, so its path must fit a socket address.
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
    state=$(mktemp -d /tmp/horomi-cups.XXXXXX)
    touch "$state/.horomi-private-cups"
    echo "$state" > "$marker"
    mkdir -p "$state/spool/tmp" "$state/cache" "$state/run/certs" "$state/log" "$state/out" \
        "$state/ppd"
    ln -s "$state/cups.sock" "$socket"
    ln -s "$state/out" "$dir/out"
    ln -s "$state/log" "$dir/log"
    write_config
    make_server_bin
    if [ "$(id -u)" -eq 0 ]; then
        # lp passes through the state folder to the spool, the output folder
        # and the backend; cupsd wants its server root so in any case.
        chown root:lp "$state" "$state/spool" "$state/spool/tmp" "$state/cache" "$state/run" \
            "$state/run/certs" "$state/log" "$state/out" "$state/ppd"
        chmod 0755 "$state" "$state/run" "$state/log" "$state/ppd"
        chmod 0710 "$state/spool"
        chmod 01770 "$state/spool/tmp"
        chmod 0770 "$state/cache" "$state/out"
        chmod 0511 "$state/run/certs"
    fi

    launch
    add_queue "$default_queue"
    lpadmin -h "$socket" -d "$default_queue"
    echo "$socket"
}

resume_server() {
    state=$(state_folder)
    if [ -z "$state" ]; then
        echo "$0: no server state in $dir; start it first" >&2
        exit 1
    fi
    running || launch
}

# -m raw is deprecated but still the way to a queue that passes documents
# through untouched. Its warning is expected.
add_queue() {
    lpadmin -h "$socket" -p "$1" -E -v horomi:/ -m raw 2>/dev/null
}

case $command in
    start) start_server ;;
    stop) stop_server ;;
    suspend) halt_server ;;
    resume) resume_server ;;
    server) echo "$socket" ;;
    reject) cupsreject -h "$socket" "$queue" ;;
    accept) cupsaccept -h "$socket" "$queue" ;;
    disable) cupsdisable -h "$socket" "$queue" ;;
    enable) cupsenable -h "$socket" "$queue" ;;
    add-queue) [ "$#" -eq 3 ] || usage; add_queue "$queue" ;;
    remove-queue) [ "$#" -eq 3 ] || usage; lpadmin -h "$socket" -x "$queue" ;;
    # The trailing slash follows the link into the state folder.
    jobs) find "$dir/out/" -maxdepth 1 -name 'job-*.pdf' | wc -l ;;
    *) usage ;;
esac
