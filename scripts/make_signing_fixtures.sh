#!/usr/bin/env bash
# Regenerates tests/data/export/signing: the PFX files the PDF writer's signing tests sign with.
#   rsa2048.pfx  self-signed RSA 2048 certificate and key, password "secret"
#   rsa4096.pfx  self-signed RSA 4096 certificate and key, password "pässwört" (UTF-8)
#   nopass.pfx   self-signed RSA 2048 certificate and key without a password
#   chain.pfx    RSA 2048 key with a certificate issued by a test CA (Greek common name), the CA certificate
#                in the bag as well, password "secret"
#   chain_ca.crt the test CA's certificate (PEM); the tests also take it as a file that is no PFX
# Needs the openssl tool. Certificates are valid for 100 years from the day the script runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/data/export/signing"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

self_signed() {  # name bits subject password
  openssl req -x509 -newkey "rsa:$2" -nodes -keyout "$tmp/$1.key" -out "$tmp/$1.crt" -days 36500 -sha256 \
    -utf8 -subj "$3" 2>/dev/null
  openssl pkcs12 -export -inkey "$tmp/$1.key" -in "$tmp/$1.crt" -name "$1" -passout "pass:$4" \
    -out "$out/$1.pfx"
}

self_signed rsa2048 2048 "/CN=Writer Test Signer 2048/O=Test" secret
self_signed rsa4096 4096 "/CN=Writer Test Signer 4096/O=Test" "pässwört"
self_signed nopass 2048 "/CN=Writer Test Signer Without Password/O=Test" ""

# A CA and a signer certificate it issues.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/ca.key" -out "$tmp/ca.crt" -days 36500 -sha256 \
  -subj "/CN=Writer Test CA/O=Test" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$tmp/signer.key" -out "$tmp/signer.csr" -utf8 \
  -subj "/CN=Ελένη Παπαδοπούλου/O=Test" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n' > "$tmp/signer.ext"
openssl x509 -req -in "$tmp/signer.csr" -CA "$tmp/ca.crt" -CAkey "$tmp/ca.key" -CAcreateserial -days 36500 \
  -sha256 -extfile "$tmp/signer.ext" -out "$tmp/signer.crt" 2>/dev/null
openssl pkcs12 -export -inkey "$tmp/signer.key" -in "$tmp/signer.crt" -certfile "$tmp/ca.crt" -name signer \
  -passout pass:secret -out "$out/chain.pfx"
cp "$tmp/ca.crt" "$out/chain_ca.crt"
chmod 644 "$out"/*.pfx
