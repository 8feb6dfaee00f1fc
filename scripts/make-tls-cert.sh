#!/usr/bin/env bash
# Makes a test certificate authority and a server certificate it signs, for running the demo
# backend over https/wss (its --tls-cert/--tls-key) and the client with ORVANTO_CA_FILE=ca.pem.
# Usage: scripts/make-tls-cert.sh DIR [HOST...]   (hosts default to localhost and 127.0.0.1)
# Writes DIR/ca.pem, DIR/ca.key, DIR/server.pem, DIR/server.key. For tests and trials only: a
# deployment uses the factory's own certificate authority.
set -euo pipefail
dir="${1:?uso: make-tls-cert.sh PASTA [HOST...]}"
shift
hosts=("$@")
[ ${#hosts[@]} -gt 0 ] || hosts=(localhost 127.0.0.1)
san=""
for h in "${hosts[@]}"; do
  if [[ "$h" =~ ^[0-9.]+$ || "$h" == *:* ]]; then san+="IP:$h,"; else san+="DNS:$h,"; fi
done
san="${san%,}"
mkdir -p "$dir"
cd "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Orvanto Test CA" \
  -keyout ca.key -out ca.pem \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=${hosts[0]}" -keyout server.key -out server.csr \
  2>/dev/null
printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
  -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext ca.srl
chmod 600 ca.key server.key
echo "tls: $dir/ca.pem (autoridade), $dir/server.pem + server.key (servidor: ${hosts[*]})"
